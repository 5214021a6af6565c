/*
 * Builds a numbered text trace of at most 64 of the calling thread's frames. It uses
 * CaptureStackBackTrace on Windows or glibc backtrace, and gives one placeholder line otherwise.
 */
#include "core/stack_trace.h"

#include <QStringList>

#if defined(_WIN32)
#include <windows.h>
#include <dbghelp.h>
#elif defined(__GLIBC__)
#include <execinfo.h>
#include <cstdlib>
#endif

QString currentStackTrace() {
  QStringList lines;
#if defined(_WIN32)
  void* frames[64];
  const USHORT n = CaptureStackBackTrace(1, 64, frames, nullptr);
  for (USHORT i = 0; i < n; ++i) {
    lines << QStringLiteral("#%1 0x%2").arg(i).arg(reinterpret_cast<quintptr>(frames[i]), 0, 16);
  }
#elif defined(__GLIBC__)
  void* frames[64];
  const int n = backtrace(frames, 64);
  if (char** symbols = backtrace_symbols(frames, n)) {
    // Starts at 1 to drop this function's own frame, matching the skip count of 1 on Windows.
    for (int i = 1; i < n; ++i) lines << QStringLiteral("#%1 %2").arg(i - 1).arg(symbols[i]);
    std::free(symbols);
  }
#endif
  if (lines.isEmpty()) lines << QStringLiteral("#0 <no stack trace available>");
  return lines.join('\n');
}
