/*
 * On POSIX nothing needs preparing: Impl is empty, the destructor does nothing, and arguments are
 * argv after the program path, decoded from the local 8-bit encoding.
 */
#include "platform_process.h"

struct PlatformProcess::Impl {};

PlatformProcess::PlatformProcess() = default;
PlatformProcess::~PlatformProcess() = default;

QStringList PlatformProcess::arguments(int argc, char** argv) const {
  QStringList args;
  for (int i = 1; i < argc; ++i) args << QString::fromLocal8Bit(argv[i]);
  return args;
}

void PlatformProcess::followSystemTheme() {}
