// Tests of the host's Win32 layer, cross-compiled with MinGW-w64 and run under Wine.
//   win32_layer_test GROUP          runs the cases of GROUP (arguments, title_bar, console,
//                                   com, exit_codes)
//   win32_layer_test child MODE ... one behaviour in a fresh process, started by a case

#include <windows.h>

#include <objbase.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <cwchar>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "check.h"
#include "win32_arguments.h"
#include "win32_console.h"
#include "win32_process.h"
#include "win32_title_bar.h"

using namespace senvix::win32;

namespace {

// ---- child processes ---------------------------------------------------------------------

std::wstring selfPath() {
  wchar_t path[MAX_PATH] = {};
  GetModuleFileNameW(nullptr, path, MAX_PATH);
  return path;
}

struct ChildOptions {
  DWORD flags = 0;
  HANDLE output = nullptr;  // inherited as standard output and error when set
};

// Runs this program as "child <arguments>" and returns its exit code (-1: not started).
long runChild(const std::wstring& arguments, ChildOptions options = {}) {
  std::wstring commandLine = L"\"" + selfPath() + L"\" child " + arguments;
  STARTUPINFOW startup{};
  startup.cb = sizeof(startup);
  if (options.output != nullptr) {
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdOutput = options.output;
    startup.hStdError = options.output;
  }
  PROCESS_INFORMATION process{};
  if (!CreateProcessW(nullptr, commandLine.data(), nullptr, nullptr, options.output != nullptr,
                      options.flags, nullptr, nullptr, &startup, &process)) {
    std::printf("  cannot start child: error %lu\n", GetLastError());
    return -1;
  }
  WaitForSingleObject(process.hProcess, 60000);
  DWORD code = 0;
  GetExitCodeProcess(process.hProcess, &code);
  CloseHandle(process.hThread);
  CloseHandle(process.hProcess);
  return static_cast<long>(code);
}

std::string readFile(const std::wstring& path) {
  std::ifstream in(path.c_str(), std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

std::wstring tempFile(const wchar_t* prefix) {
  wchar_t dir[MAX_PATH] = {};
  wchar_t path[MAX_PATH] = {};
  GetTempPathW(MAX_PATH, dir);
  GetTempFileNameW(dir, prefix, 0, path);
  return path;
}

// The text of the first `rows` rows of this process's console screen buffer.
std::wstring consoleText(int rows) {
  HANDLE out = CreateFileW(L"CONOUT$", GENERIC_READ | GENERIC_WRITE,
                           FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING, 0, nullptr);
  if (out == INVALID_HANDLE_VALUE) return {};
  CONSOLE_SCREEN_BUFFER_INFO info{};
  std::wstring text;
  if (GetConsoleScreenBufferInfo(out, &info)) {
    const DWORD width = static_cast<DWORD>(info.dwSize.X);
    std::wstring row(width, L' ');
    for (SHORT y = 0; y < rows && y < info.dwSize.Y; ++y) {
      DWORD read = 0;
      if (ReadConsoleOutputCharacterW(out, row.data(), width, COORD{0, y}, &read)) {
        text.append(row.data(), read);
        text += L'\n';
      }
    }
  }
  CloseHandle(out);
  return text;
}

bool pretendDebugger() {
  return true;
}
bool noDebugger() {
  return false;
}

const char kKoreanLine[] = "진단: 측정 시작";  // UTF-8, as the application prints it
const wchar_t kKoreanLineWide[] = L"진단: 측정 시작";

// Child modes. Exit codes 10 + ConsoleSource tell the parent what the console set-up did.
int childMain(int argc, char** argv) {
  const std::string mode = argc > 2 ? argv[2] : "";
  if (mode == "args") {
    // Writes what our own parsing sees after "child args", one argument per line, to the
    // file named last.
    const std::vector<std::string> args = processArguments();
    if (args.size() < 3) return 1;
    std::ofstream out(args.back().c_str(), std::ios::binary);
    for (size_t i = 2; i + 1 < args.size(); ++i) out << args[i] << '\n';
    return 0;
  }
  if (mode == "console") {
    const std::string kind = argc > 3 ? argv[3] : "";
    const bool debugger = kind.rfind("debugger", 0) == 0;
    const ConsoleResult r = setUpConsole(debugger ? pretendDebugger : noDebugger);
    std::printf("%s%s\n", kind == "parent" ? "senvix " : "", kKoreanLine);
    std::fflush(stdout);
    if (r.source != ConsoleSource::None && !r.utf8Output) return 2;
    if (r.source != ConsoleSource::None && GetConsoleOutputCP() != CP_UTF8) return 3;
    if (kind == "debugger-read") {
      // The new console is the standard output, and UTF-8 written to it reads right.
      const HANDLE out = GetStdHandle(STD_OUTPUT_HANDLE);
      DWORD consoleMode = 0;
      if (!GetConsoleMode(out, &consoleMode)) return 4;
      const std::string line = std::string("win32: ") + kKoreanLine + "\n";
      DWORD written = 0;
      WriteFile(out, line.data(), static_cast<DWORD>(line.size()), &written, nullptr);
      const std::wstring text = consoleText(5);
      if (text.find(std::wstring(L"win32: ") + kKoreanLineWide) == std::wstring::npos) return 5;
      // The C stream's line comes first when the runtime could reopen it on the console.
      if (text.compare(0, std::wcslen(kKoreanLineWide), kKoreanLineWide) != 0) {
        return 20 + static_cast<int>(r.source);
      }
    }
    return 10 + static_cast<int>(r.source);
  }
  if (mode == "window") {
    const std::string kind = argc > 3 ? argv[3] : "";
    Win32Process process(noDebugger);
    WNDCLASSW wc{};
    wc.lpfnWndProc = [](HWND w, UINT m, WPARAM wp, LPARAM lp) -> LRESULT {
      if (m == WM_DESTROY) {
        PostQuitMessage(0);
        return 0;
      }
      return DefWindowProcW(w, m, wp, lp);
    };
    wc.hInstance = GetModuleHandleW(nullptr);
    wc.lpszClassName = L"SenvixExitCodeTest";
    if (kind != "no-class") RegisterClassW(&wc);
    HWND window = CreateWindowExW(0, L"SenvixExitCodeTest", L"senvix_ppg", WS_OVERLAPPEDWINDOW, 10,
                                  10, 1280, 720, nullptr, nullptr, wc.hInstance, nullptr);
    if (window == nullptr) return hostExitCode(false, 0);
    if (kind == "loop-error") {
      PostQuitMessage(3);
    } else {
      PostMessageW(window, WM_CLOSE, 0, 0);
    }
    MSG msg{};
    while (GetMessageW(&msg, nullptr, 0, 0) > 0) {
      TranslateMessage(&msg);
      DispatchMessageW(&msg);
    }
    return hostExitCode(true, static_cast<int>(msg.wParam));
  }
  return 99;
}

}  // namespace

// ---- arguments ---------------------------------------------------------------------------

TEST_CASE(arguments, split_and_converted) {
  struct Row {
    const wchar_t* commandLine;
    std::vector<std::string> expected;
  };
  const Row rows[] = {
      {L"senvix_ppg.exe", {}},
      {L"", {}},
      {L"\"C:\\Program Files\\Senvix\\senvix_ppg.exe\" record --out \"D:\\측정 자료\\피험자1\"",
       {"record", "--out", "D:\\측정 자료\\피험자1"}},
      // Unpaired surrogates cannot be UTF-8: the argument becomes empty, its place is kept.
      {L"p.exe a \xD800 b \xDC00x", {"a", "", "b", ""}},
      {L"p.exe \xD83D\xDE00", {"\xF0\x9F\x98\x80"}},
      // The system's quoting rules: an empty quoted argument, and 2n+1 backslashes before a
      // quote give n backslashes and a literal quote.
      {L"p.exe \"a b\" \"\" x\\\\\\\"y C:\\dir\\", {"a b", "", "x\\\"y", "C:\\dir\\"}},
  };
  for (const Row& row : rows) {
    const std::vector<std::string> got = utf8Arguments(row.commandLine);
    if (!CHECK(got == row.expected)) {
      for (const std::string& a : got) std::printf("    got [%s]\n", a.c_str());
    }
  }
  CHECK(utf8Arguments(nullptr).empty());
  CHECK(wideToUtf8(L"측정") == "측정");
  CHECK(wideToUtf8(L"").empty());
}

TEST_CASE(arguments, process_command_line_reaches_parsing_intact) {
  const std::wstring out = tempFile(L"arg");
  const std::wstring args = L"args record --out \"C:\\측정 자료\" \xD800 \"" + out + L"\"";
  CHECK_EQ(runChild(args), 0);
  CHECK(readFile(out) == "record\n--out\nC:\\측정 자료\n\n");
  DeleteFileW(out.c_str());
}

// ---- title bar ---------------------------------------------------------------------------

namespace {

constexpr wchar_t kPersonalize[] =
    L"Software\\Microsoft\\Windows\\CurrentVersion\\Themes\\Personalize";

void setLightTheme(const DWORD* value) {
  if (value == nullptr) {
    RegDeleteKeyValueW(HKEY_CURRENT_USER, kPersonalize, L"AppsUseLightTheme");
  } else {
    RegSetKeyValueW(HKEY_CURRENT_USER, kPersonalize, L"AppsUseLightTheme", REG_DWORD, value,
                    sizeof(*value));
  }
}

std::vector<std::pair<HWND, bool>>& darkModeCalls() {
  static std::vector<std::pair<HWND, bool>> calls;
  return calls;
}

bool recordDarkMode(HWND window, bool dark) {
  darkModeCalls().emplace_back(window, dark);
  return true;
}

LRESULT CALLBACK themedWindowProc(HWND w, UINT m, WPARAM wp, LPARAM lp) {
  handleTitleBarMessage(w, m, wp, lp, recordDarkMode);
  return DefWindowProcW(w, m, wp, lp);
}

HWND createThemedWindow(HWND parent) {
  static bool registered = false;
  if (!registered) {
    WNDCLASSW wc{};
    wc.lpfnWndProc = themedWindowProc;
    wc.hInstance = GetModuleHandleW(nullptr);
    wc.lpszClassName = L"SenvixThemeTest";
    registered = RegisterClassW(&wc) != 0;
  }
  const DWORD style = parent != nullptr ? WS_CHILD : WS_OVERLAPPEDWINDOW;
  return CreateWindowExW(0, L"SenvixThemeTest", L"senvix_ppg", style, 10, 10, 200, 100, parent,
                         nullptr, GetModuleHandleW(nullptr), nullptr);
}

}  // namespace

TEST_CASE(title_bar, registry_value_decides) {
  const DWORD zero = 0, one = 1, two = 2;
  struct Row {
    const DWORD* value;
    bool present;
    TitleBarTheme theme;
  };
  const Row rows[] = {{&zero, true, TitleBarTheme::Dark},
                      {&one, true, TitleBarTheme::Light},
                      {&two, true, TitleBarTheme::Light},
                      {nullptr, false, TitleBarTheme::SystemDefault}};
  for (const Row& row : rows) {
    setLightTheme(row.value);
    const std::optional<DWORD> read = readAppsUseLightTheme();
    CHECK(read.has_value() == row.present);
    if (read && row.value != nullptr) CHECK(*read == *row.value);
    CHECK(titleBarThemeFor(read) == row.theme);
  }
  // A value of the wrong type cannot be read: the system default stays.
  RegSetKeyValueW(HKEY_CURRENT_USER, kPersonalize, L"AppsUseLightTheme", REG_SZ, L"0",
                  2 * sizeof(wchar_t));
  CHECK(!readAppsUseLightTheme().has_value());
  setLightTheme(nullptr);
}

TEST_CASE(title_bar, applied_on_show_and_on_theme_change) {
  const DWORD dark = 0, light = 1;
  HWND window = createThemedWindow(nullptr);
  if (!CHECK(window != nullptr)) return;
  HWND child = createThemedWindow(window);
  CHECK(child != nullptr);

  setLightTheme(&dark);
  darkModeCalls().clear();
  ShowWindow(window, SW_SHOWNORMAL);  // WM_SHOWWINDOW: the caption is themed before it shows
  CHECK_EQ(darkModeCalls().size(), 1);
  if (!darkModeCalls().empty()) CHECK(darkModeCalls()[0] == std::make_pair(window, true));

  // The user switches Windows to light apps.
  setLightTheme(&light);
  darkModeCalls().clear();
  SendMessageW(window, WM_SETTINGCHANGE, 0, reinterpret_cast<LPARAM>(L"ImmersiveColorSet"));
  CHECK_EQ(darkModeCalls().size(), 1);
  if (!darkModeCalls().empty()) CHECK(darkModeCalls()[0] == std::make_pair(window, false));

  setLightTheme(&dark);
  darkModeCalls().clear();
  SendMessageW(window, WM_DWMCOLORIZATIONCOLORCHANGED, 0, 0);
  SendMessageW(window, WM_THEMECHANGED, 0, 0);
  CHECK_EQ(darkModeCalls().size(), 2);

  // Other settings, child windows and hiding leave the caption alone.
  darkModeCalls().clear();
  SendMessageW(window, WM_SETTINGCHANGE, 0, reinterpret_cast<LPARAM>(L"Environment"));
  SendMessageW(window, WM_SETTINGCHANGE, 0, 0);
  ShowWindow(child, SW_SHOW);
  SendMessageW(child, WM_THEMECHANGED, 0, 0);
  ShowWindow(window, SW_HIDE);
  CHECK(darkModeCalls().empty());

  // Without the value nothing is applied.
  setLightTheme(nullptr);
  SendMessageW(window, WM_THEMECHANGED, 0, 0);
  CHECK(darkModeCalls().empty());

  // The real attribute call links and runs (what the caption shows is checked on Windows).
  setLightTheme(&dark);
  CHECK(applyTitleBarTheme(window) == TitleBarTheme::Dark);
  setLightTheme(nullptr);
  DestroyWindow(window);
}

// ---- console -----------------------------------------------------------------------------

TEST_CASE(console, without_parent_or_debugger_stays_silent) {
  CHECK_EQ(runChild(L"console none", {DETACHED_PROCESS}), 10 + int(ConsoleSource::None));
}

TEST_CASE(console, debugger_without_console_opens_one_showing_utf8_lines) {
  const long code = runChild(L"console debugger-read", {DETACHED_PROCESS});
  if (code == 20 + int(ConsoleSource::Allocated)) {
    // Wine's C runtime cannot reopen a stream that had no handle at start-up (Windows' can);
    // the console and its UTF-8 output are there all the same.
    std::printf("  note: the C runtime did not reopen stdout on the console\n");
  } else {
    CHECK_EQ(code, 10 + int(ConsoleSource::Allocated));
  }
}

TEST_CASE(console, redirected_output_is_kept) {
  const std::wstring path = tempFile(L"con");
  SECURITY_ATTRIBUTES inherit{sizeof(inherit), nullptr, TRUE};
  HANDLE file = CreateFileW(path.c_str(), GENERIC_WRITE, FILE_SHARE_READ, &inherit, CREATE_ALWAYS,
                            0, nullptr);
  CHECK(file != INVALID_HANDLE_VALUE);
  CHECK_EQ(runChild(L"console debugger", {DETACHED_PROCESS, file}),
           10 + int(ConsoleSource::Allocated));
  CloseHandle(file);
  const std::string written = readFile(path);  // the stream is in text mode: CR LF
  if (!CHECK(written == std::string(kKoreanLine) + "\r\n"))
    std::printf("    got [%s]\n", written.c_str());
  DeleteFileW(path.c_str());
}

TEST_CASE(console, attaches_to_the_parent_console) {
  // Last in the group: this process takes a console and keeps it.
  if (!CHECK(AllocConsole())) return;
  CHECK_EQ(runChild(L"console parent"), 10 + int(ConsoleSource::Parent));
  const std::wstring text = consoleText(10);
  if (!CHECK(text.find(L"senvix ") != std::wstring::npos)) {
    std::printf("    console: [%s]\n", wideToUtf8(text).c_str());
  } else if (text.find(std::wstring(L"senvix ") + kKoreanLineWide) == std::wstring::npos) {
    // UTF-8 through the console handle is checked above; Wine's C runtime (unlike Windows')
    // converts what printf sends to a console by the C locale's code page.
    std::printf("  note: the C runtime converted the Korean line on its way to the console\n");
  }
}

// ---- COM ---------------------------------------------------------------------------------

namespace {

bool apartmentIs(APTTYPE expected) {
  APTTYPE type{};
  APTTYPEQUALIFIER qualifier{};
  return SUCCEEDED(CoGetApartmentType(&type, &qualifier)) && type == expected;
}

bool comNotInitialised() {
  APTTYPE type{};
  APTTYPEQUALIFIER qualifier{};
  return CoGetApartmentType(&type, &qualifier) == CO_E_NOTINITIALIZED;
}

}  // namespace

TEST_CASE(com, single_threaded_apartment_for_the_lifetime) {
  CHECK(comNotInitialised());
  {
    Win32Process process(noDebugger);
    CHECK(process.comInitialised());
    CHECK(apartmentIs(APTTYPE_MAINSTA) || apartmentIs(APTTYPE_STA));
  }
  CHECK(comNotInitialised());
}

TEST_CASE(com, other_apartment_is_left_as_it_was) {
  // A thread already in the multi-threaded apartment: nothing to initialise, nothing to undo.
  HANDLE thread = CreateThread(
      nullptr, 0,
      [](LPVOID) -> DWORD {
        CoInitializeEx(nullptr, COINIT_MULTITHREADED);
        bool ok = true;
        {
          ComApartment apartment;
          ok = ok && !apartment.initialised();
        }
        ok = ok && apartmentIs(APTTYPE_MTA);
        CoUninitialize();
        return ok ? 0 : 1;
      },
      nullptr, 0, nullptr);
  WaitForSingleObject(thread, INFINITE);
  DWORD code = 1;
  GetExitCodeThread(thread, &code);
  CloseHandle(thread);
  CHECK(code == 0);
}

// ---- exit codes --------------------------------------------------------------------------

TEST_CASE(exit_codes, of_the_process) {
  CHECK_EQ(runChild(L"window closed"), 0);    // window closed: normal end
  CHECK_EQ(runChild(L"window no-class"), 1);  // window not created: loop never runs
  CHECK_EQ(runChild(L"window loop-error"), 1);
}

int main(int argc, char** argv) {
  if (argc > 1 && std::strcmp(argv[1], "child") == 0) return childMain(argc, argv);
  return check::runGroup(argc > 1 ? argv[1] : "");
}
