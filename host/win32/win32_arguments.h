#pragma once
// The program's own argument list from the wide command line. The C runtime's narrow argv
// goes through the ANSI code page and loses every character outside it (Korean folder names
// on a Western system), so our parsing works from the UTF-16 command line instead.

#include <string>
#include <string_view>
#include <vector>

namespace senvix::win32 {

// UTF-16 to UTF-8; empty when the text holds an unpaired surrogate (or cannot be converted).
std::string wideToUtf8(std::wstring_view wide);

// Splits `commandLine` by the system's rules, drops the program path and converts the rest;
// an argument that cannot be converted becomes empty (its position is kept).
std::vector<std::string> utf8Arguments(const wchar_t* commandLine);

// utf8Arguments() of this process's command line.
std::vector<std::string> processArguments();

}  // namespace senvix::win32
