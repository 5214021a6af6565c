/*
 * Sends each diagnostic line to the installed sink, or else prints it as UTF-8 to stderr.
 */
#include "core/diag.h"

#include <cstdio>

namespace {
DiagSink& sink() {
  static DiagSink s;
  return s;
}
}  // namespace

void diag(const QString& line) {
  if (sink()) {
    sink()(line);
    return;
  }
  const QByteArray bytes = line.toUtf8();
  std::fprintf(stderr, "%s\n", bytes.constData());
}

void setDiagSink(DiagSink s) { sink() = std::move(s); }
