#pragma once
// Process-wide set-up of the host around Qt. On Windows (host/win32): the console for
// diagnostics with UTF-8 output, COM on the main thread, the argument list from the wide
// command line and the title-bar theme. Elsewhere there is nothing to prepare.

#include <QStringList>

#include <memory>

class PlatformProcess {
 public:
  PlatformProcess();  // before anything prints and before the QApplication
  ~PlatformProcess();
  PlatformProcess(const PlatformProcess&) = delete;
  PlatformProcess& operator=(const PlatformProcess&) = delete;

  // The arguments after the program path, for our own parsing; Qt keeps argc/argv unchanged.
  QStringList arguments(int argc, char** argv) const;

  // Once the QApplication exists: top-level windows follow the system's light/dark choice.
  void followSystemTheme();

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};
