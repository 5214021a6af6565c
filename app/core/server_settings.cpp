/*
 * Resolves the server base address from four sources in fixed precedence, normalising each by
 * trimming whitespace and trailing slashes. It also checks candidate addresses against the
 * https-or-loopback rule. Two function-local statics hold process state: the command-line address
 * and the CA certificates added at runtime. The environment and QSettings are read anew on every
 * call.
 */
#include "core/server_settings.h"

#include <QHostAddress>
#include <QSettings>

namespace serverSettings {
namespace {

QString& commandLineUrl() {
  static QString url;
  return url;
}

QList<QSslCertificate>& addedCas() {
  static QList<QSslCertificate> cas;
  return cas;
}

QString trimmed(QString url) {
  url = url.trimmed();
  while (url.endsWith(QLatin1Char('/'))) url.chop(1);
  return url;
}

}  // namespace

void setCommandLineServerUrl(const QString& url) {
  commandLineUrl() = trimmed(url);
}

QString serverUrlSource() {
  if (!commandLineUrl().isEmpty()) return QStringLiteral("command line");
  if (!qEnvironmentVariable("SENVIX_SERVER_URL").trimmed().isEmpty()) {
    return QStringLiteral("environment");
  }
  if (!QSettings().value(QLatin1String(kSettingsKey)).toString().trimmed().isEmpty()) {
    return QStringLiteral("settings");
  }
  return QStringLiteral("default");
}

QString serverUrl() {
  if (!commandLineUrl().isEmpty()) return commandLineUrl();
  const QString env = trimmed(qEnvironmentVariable("SENVIX_SERVER_URL"));
  if (!env.isEmpty()) return env;
  const QString saved = trimmed(QSettings().value(QLatin1String(kSettingsKey)).toString());
  if (!saved.isEmpty()) return saved;
  return QString::fromLatin1(kDefaultServerUrl);
}

void saveServerUrl(const QString& url) {
  QSettings().setValue(QLatin1String(kSettingsKey), trimmed(url));
}

bool isAllowedServerUrl(const QUrl& url, QString* why) {
  auto refuse = [&](const QString& reason) {
    if (why) *why = reason;
    return false;
  };
  if (!url.isValid() || url.host().isEmpty()) {
    return refuse(QStringLiteral("not a valid server address: ") + url.toDisplayString());
  }
  const QString scheme = url.scheme().toLower();
  if (scheme == QLatin1String("https")) return true;
  if (scheme != QLatin1String("http")) {
    return refuse(QStringLiteral("unsupported scheme: ") + scheme);
  }
  const QString host = url.host().toLower();
  if (host == QLatin1String("localhost")) return true;
  const QHostAddress address(host);
  if (!address.isNull() && address.isLoopback()) return true;
  return refuse(QStringLiteral("plain http is only allowed for loopback addresses, not ") + host);
}

QList<QSslCertificate> extraCaCertificates() {
  QList<QSslCertificate> cas = addedCas();
  const QString file = qEnvironmentVariable("SENVIX_SERVER_CA");
  // The PEM file is read anew on each call, and its certificates follow the runtime-added ones.
  if (!file.isEmpty()) cas += QSslCertificate::fromPath(file, QSsl::Pem);
  return cas;
}

void addTrustedCaCertificates(const QList<QSslCertificate>& certificates) {
  addedCas() += certificates;
}

void clearTrustedCaCertificates() {
  addedCas().clear();
}

}  // namespace serverSettings
