#pragma once
// The two login tokens, kept only in the platform's secure key store (Credential Manager,
// Secret Service, Keychain). Where no key store exists, they are kept in memory for this run
// only. Token values are never written to a log, the console or a file.
//
// Requests are handled strictly in the order they are made, so a read started after a save
// (even one that was not awaited) sees the saved values.

#include <QMap>
#include <QString>

#include <qcoro/qcorotask.h>

namespace tokenService {

inline constexpr const char* kAccessKey = "access_token";
inline constexpr const char* kRefreshKey = "refresh_token";

using Tokens = QMap<QString, QString>;

// Writes "access_token", then "refresh_token".
QCoro::Task<> saveTokens(QString access, QString refresh);
// Exactly the keys "access_token" and "refresh_token"; a missing entry gives "".
QCoro::Task<Tokens> getTokens();
// Deletes "access_token", then "refresh_token".
QCoro::Task<> clearTokens();

// Key-store service name the entries are filed under (tests use their own).
void setServiceName(const QString& name);
QString serviceName();
// Use the in-memory store from now on (tests that must not touch a key store).
void useMemoryStore();
// True while the secure key store is used (false after falling back to memory).
bool usesKeyStore();

}  // namespace tokenService
