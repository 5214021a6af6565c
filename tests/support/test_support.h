#pragma once
// Shared helpers for the test executables.

#include <QByteArray>
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

namespace testsupport {

// Reads a whole file as bytes; empty when it cannot be read.
QByteArray readFile(const QString& path);

// One run of the senvix_ppg program (from SENVIX_BIN_DIR); exit code -1 when it crashed or
// did not finish in time.
struct CliRun {
  int exitCode = -1;
  QString out, err;
};
CliRun runSenvix(const QStringList& args, int timeoutMs = 60000);
// The same with `input` on stdin (then closed) and the given environment.
CliRun runSenvix(const QStringList& args, const QByteArray& input, const QProcessEnvironment& env,
                 int timeoutMs = 60000);

}  // namespace testsupport
