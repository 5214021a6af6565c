#include "win32_console.h"

#include <windows.h>

#include <io.h>
#include <cstdio>
#include <iostream>

namespace senvix::win32 {
namespace {

// True when the C stream already writes somewhere (an inherited file, pipe or console):
// such a redirection is kept.
bool streamIsConnected(FILE* stream) {
  const int fd = _fileno(stream);
  if (fd < 0) return false;
  const intptr_t handle = _get_osfhandle(fd);
  return handle != -1 && handle != -2;
}

void connectStream(FILE* stream, DWORD stdHandle, HANDLE console) {
  if (streamIsConnected(stream)) return;
  // Code that writes through the Win32 standard handle (WriteFile, WriteConsole) finds the
  // console even where the C runtime cannot revive the stream.
  const HANDLE current = GetStdHandle(stdHandle);
  if (current == nullptr || current == INVALID_HANDLE_VALUE) SetStdHandle(stdHandle, console);
  FILE* reopened = nullptr;
  if (_wfreopen_s(&reopened, L"CONOUT$", L"w", stream) == 0) return;
  if (stream != stdout && streamIsConnected(stdout)) _dup2(_fileno(stdout), _fileno(stream));
}

}  // namespace

ConsoleResult setUpConsole(DebuggerProbe debuggerPresent) {
  ConsoleResult result;
  if (AttachConsole(ATTACH_PARENT_PROCESS) || GetLastError() == ERROR_ACCESS_DENIED) {
    // ERROR_ACCESS_DENIED: the process was given a console already; use that one.
    result.source = ConsoleSource::Parent;
  } else {
    const bool debugger = debuggerPresent != nullptr ? debuggerPresent() : IsDebuggerPresent();
    if (!debugger || !AllocConsole()) return result;
    result.source = ConsoleSource::Allocated;
  }
  // Kept open for the life of the process: it is the standard handle from now on.
  const HANDLE console =
      CreateFileW(L"CONOUT$", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                  nullptr, OPEN_EXISTING, 0, nullptr);
  if (console != INVALID_HANDLE_VALUE) {
    connectStream(stdout, STD_OUTPUT_HANDLE, console);
    connectStream(stderr, STD_ERROR_HANDLE, console);
  }
  // The iostreams follow the reopened C streams.
  std::ios::sync_with_stdio();
  std::cout.clear();
  std::cerr.clear();
  result.utf8Output = SetConsoleOutputCP(CP_UTF8) != 0;
  return result;
}

}  // namespace senvix::win32
