#pragma once
// What the host does to the process before the UI toolkit starts, and undoes at its end:
// the console for diagnostics first, then COM on the main thread.

#include "win32_com.h"
#include "win32_console.h"

namespace senvix::win32 {

class Win32Process {
 public:
  explicit Win32Process(DebuggerProbe debuggerPresent = nullptr)
      : console_(setUpConsole(debuggerPresent)) {}

  const ConsoleResult& console() const { return console_; }
  bool comInitialised() const { return com_.initialised(); }

 private:
  ConsoleResult console_;
  ComApartment com_;  // declared last: uninitialised first
};

// 1 when the window could not be created (the message loop never ran), 0 after a normal end,
// 1 when the loop ended with an error.
inline int hostExitCode(bool windowCreated, int loopResult) {
  if (!windowCreated) return 1;
  return loopResult == 0 ? 0 : 1;
}

}  // namespace senvix::win32
