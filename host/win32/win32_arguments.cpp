#include "win32_arguments.h"

#include <windows.h>

#include <shellapi.h>  // after windows.h, which it needs

namespace senvix::win32 {

std::string wideToUtf8(std::wstring_view wide) {
  if (wide.empty()) return {};
  // WC_ERR_INVALID_CHARS: fail instead of silently writing U+FFFD for a lone surrogate, so a
  // damaged path is never mistaken for a different, existing one.
  const int size = WideCharToMultiByte(CP_UTF8, WC_ERR_INVALID_CHARS, wide.data(),
                                       static_cast<int>(wide.size()), nullptr, 0, nullptr, nullptr);
  if (size <= 0) return {};
  std::string out(static_cast<size_t>(size), '\0');
  const int written =
      WideCharToMultiByte(CP_UTF8, WC_ERR_INVALID_CHARS, wide.data(), static_cast<int>(wide.size()),
                          out.data(), size, nullptr, nullptr);
  if (written != size) return {};
  return out;
}

std::vector<std::string> utf8Arguments(const wchar_t* commandLine) {
  std::vector<std::string> args;
  if (commandLine == nullptr) return args;
  int count = 0;
  wchar_t** list = CommandLineToArgvW(commandLine, &count);
  if (list == nullptr) return args;
  for (int i = 1; i < count; ++i) args.push_back(wideToUtf8(list[i]));
  LocalFree(list);
  return args;
}

std::vector<std::string> processArguments() {
  return utf8Arguments(GetCommandLineW());
}

}  // namespace senvix::win32
