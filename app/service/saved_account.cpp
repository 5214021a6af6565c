/*
 * Keeps the signed-in account's id and name as two entries of the application's QSettings, opened
 * afresh in each function under the same organisation and application names. load gives no account
 * when the id entry is missing or not a whole number.
 */
#include "service/saved_account.h"

#include <QSettings>

namespace savedAccount {
namespace {
const QString kId = QStringLiteral("account/userId");
const QString kName = QStringLiteral("account/userName");

}  // namespace

void save(const Account& account) {
  QSettings s(QStringLiteral("Senvix"), QStringLiteral("senvix_ppg"));
  s.setValue(kId, account.userId);
  s.setValue(kName, account.userName);
}

std::optional<Account> load() {
  QSettings s(QStringLiteral("Senvix"), QStringLiteral("senvix_ppg"));
  bool ok = false;
  const qint64 id = s.value(kId).toLongLong(&ok);
  if (!ok) return std::nullopt;
  return Account{id, s.value(kName).toString()};
}

void clear() {
  QSettings s(QStringLiteral("Senvix"), QStringLiteral("senvix_ppg"));
  s.remove(kId);
  s.remove(kName);
}

}  // namespace savedAccount
