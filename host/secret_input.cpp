/*
 * Reads one secret line, and how it reads depends on what stdin is. On Windows a console is read
 * as UTF-16 with echo off. Anything else is read as a UTF-8 byte stream. On POSIX a terminal gets
 * the prompt and an EchoOff guard around that same byte-stream read. Every path drops the line
 * ending. nullopt comes only when nothing was read, so an empty line still gives an empty string.
 */
#include "secret_input.h"

#include <cstdio>
#include <string>

#ifdef Q_OS_WIN
#include <windows.h>
#else
#include <termios.h>
#include <unistd.h>
#endif

namespace {

#ifdef Q_OS_WIN

// Console input is read as UTF-16 so that any password character survives the code page.
std::optional<QString> readFromConsole(HANDLE in, const QString& prompt) {
  DWORD mode = 0;
  GetConsoleMode(in, &mode);
  std::fputs(prompt.toUtf8().constData(), stderr);
  std::fflush(stderr);
  // Line input stays on, so reads return only after Enter while the typed characters stay hidden.
  SetConsoleMode(in, (mode & ~static_cast<DWORD>(ENABLE_ECHO_INPUT)) | ENABLE_LINE_INPUT);
  QString line;
  bool any = false;
  wchar_t c = 0;
  DWORD read = 0;
  while (ReadConsoleW(in, &c, 1, &read, nullptr) && read == 1) {
    any = true;
    if (c == L'\n') break;
    if (c != L'\r') line.append(QChar(static_cast<char16_t>(c)));
  }
  SetConsoleMode(in, mode);
  // Enter was not echoed, so a newline is written to end the prompt line.
  std::fputs("\n", stderr);
  if (!any) return std::nullopt;
  return line;
}

#else

// Restores the terminal even when the read is cut short.
class EchoOff {
 public:
  EchoOff() {
    // If the settings cannot be read, nothing changes, and active_ stays false so the destructor
    // leaves the terminal alone.
    if (tcgetattr(STDIN_FILENO, &saved_) != 0) return;
    termios quiet = saved_;
    quiet.c_lflag &= ~static_cast<tcflag_t>(ECHO);
    // ECHONL still echoes the newline, so the cursor leaves the prompt line after Enter.
    quiet.c_lflag |= ECHONL;
    active_ = tcsetattr(STDIN_FILENO, TCSAFLUSH, &quiet) == 0;
  }
  ~EchoOff() {
    if (active_) tcsetattr(STDIN_FILENO, TCSAFLUSH, &saved_);
  }
  EchoOff(const EchoOff&) = delete;
  EchoOff& operator=(const EchoOff&) = delete;

 private:
  termios saved_{};
  bool active_ = false;
};

#endif

std::optional<QString> readStreamLine() {
  std::string bytes;
  int c = 0;
  bool any = false;
  while ((c = std::fgetc(stdin)) != EOF) {
    any = true;
    if (c == '\n') break;
    bytes.push_back(static_cast<char>(c));
  }
  if (!any) return std::nullopt;
  // Only one trailing \r is dropped, so a CRLF line gives the same text as an LF line.
  if (!bytes.empty() && bytes.back() == '\r') bytes.pop_back();
  return QString::fromUtf8(bytes.data(), static_cast<qsizetype>(bytes.size()));
}

}  // namespace

std::optional<QString> readSecretLine(const QString& prompt) {
#ifdef Q_OS_WIN
  HANDLE in = GetStdHandle(STD_INPUT_HANDLE);
  DWORD mode = 0;
  if (in != INVALID_HANDLE_VALUE && GetConsoleMode(in, &mode)) return readFromConsole(in, prompt);
  return readStreamLine();
#else
  if (!isatty(STDIN_FILENO)) return readStreamLine();
  std::fputs(prompt.toUtf8().constData(), stderr);
  std::fflush(stderr);
  EchoOff quiet;
  return readStreamLine();
#endif
}
