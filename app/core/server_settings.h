#pragma once
// The research server's base address: one setting. The command line (--server-url) wins,
// then SENVIX_SERVER_URL, then the saved QSettings value, then the built-in default.
// HTTPS is required; plain HTTP is accepted only for loopback addresses (a local test or
// demo server).

#include <QList>
#include <QSslCertificate>
#include <QString>
#include <QUrl>

namespace serverSettings {

inline constexpr const char* kDefaultServerUrl = "https://datahub.senvix.net";
inline constexpr const char* kSettingsKey = "server/baseUrl";

// Set by the host from --server-url; empty clears it.
void setCommandLineServerUrl(const QString& url);

// The effective base address, without a trailing "/" (paths begin with "/").
QString serverUrl();
// Where serverUrl() came from: "command line", "environment", "settings" or "default".
QString serverUrlSource();

// Saves the address in QSettings (used when neither command line nor environment set one).
void saveServerUrl(const QString& url);

// True when `url` may carry tokens: https, or http to 127.0.0.0/8, ::1 or "localhost".
bool isAllowedServerUrl(const QUrl& url, QString* why = nullptr);

// Extra certificate authorities trusted for the research server besides the system ones:
// the PEM file named by SENVIX_SERVER_CA, plus any added here (tests with their own CA).
QList<QSslCertificate> extraCaCertificates();
void addTrustedCaCertificates(const QList<QSslCertificate>& certificates);
void clearTrustedCaCertificates();

}  // namespace serverSettings
