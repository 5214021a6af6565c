#include "support/test_support.h"

#include <QFile>
#include <QProcess>

namespace testsupport {

QByteArray readFile(const QString& path) {
  QFile f(path);
  if (!f.open(QIODevice::ReadOnly)) return {};
  return f.readAll();
}

CliRun runSenvix(const QStringList& args, int timeoutMs) {
  QProcess p;
  p.start(qEnvironmentVariable("SENVIX_BIN_DIR") + QStringLiteral("/senvix_ppg"), args);
  CliRun r;
  if (!p.waitForFinished(timeoutMs)) {
    p.kill();
    p.waitForFinished();
    return r;
  }
  r.exitCode = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
  r.out = QString::fromUtf8(p.readAllStandardOutput());
  r.err = QString::fromUtf8(p.readAllStandardError());
  return r;
}

}  // namespace testsupport
