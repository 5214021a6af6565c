/*
 * Runs the senvix_ppg binary from SENVIX_BIN_DIR, optionally with an environment and bytes on
 * stdin, and collects its exit code, stdout and stderr. A run that does not finish in time is
 * killed.
 */
#include "support/test_support.h"

#include <QFile>
#include <QProcess>

namespace testsupport {

QByteArray readFile(const QString& path) {
  QFile f(path);
  if (!f.open(QIODevice::ReadOnly)) return {};
  return f.readAll();
}

namespace {

CliRun finish(QProcess& p, int timeoutMs) {
  CliRun r;
  // On timeout the process is killed and waited for, so no child outlives the test. r keeps its
  // defaults: exit code -1 and empty output.
  if (!p.waitForFinished(timeoutMs)) {
    p.kill();
    p.waitForFinished();
    return r;
  }
  // A crash gives -1 here, whatever exitCode() would report.
  r.exitCode = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
  r.out = QString::fromUtf8(p.readAllStandardOutput());
  r.err = QString::fromUtf8(p.readAllStandardError());
  return r;
}

QString senvixProgram() {
  return qEnvironmentVariable("SENVIX_BIN_DIR") + QStringLiteral("/senvix_ppg");
}

}  // namespace

CliRun runSenvix(const QStringList& args, int timeoutMs) {
  QProcess p;
  p.start(senvixProgram(), args);
  return finish(p, timeoutMs);
}

CliRun runSenvix(const QStringList& args, const QByteArray& input, const QProcessEnvironment& env,
                 int timeoutMs) {
  QProcess p;
  p.setProcessEnvironment(env);
  p.start(senvixProgram(), args);
  p.write(input);
  p.closeWriteChannel();
  return finish(p, timeoutMs);
}

}  // namespace testsupport
