#pragma once
// Console for the diagnostic lines of a GUI-subsystem program: it has none of its own.

namespace senvix::win32 {

enum class ConsoleSource {
  None,      // started from the desktop: no console, diagnostics are lost (silently)
  Parent,    // attached to the console of the program that started us (cmd, PowerShell)
  Allocated  // a debugger without a console: a new console window was opened
};

struct ConsoleResult {
  ConsoleSource source = ConsoleSource::None;
  bool utf8Output = false;  // the console's output code page is UTF-8
};

using DebuggerProbe = bool (*)();

// Attaches to the parent's console, or opens one when a debugger is attached; points the C
// and C++ standard output and error streams at it unless they already lead somewhere (a
// redirection to a file or pipe is kept), and sets the output code page to UTF-8 so Korean
// diagnostic lines read right. Never fails loudly.
ConsoleResult setUpConsole(DebuggerProbe debuggerPresent = nullptr);

}  // namespace senvix::win32
