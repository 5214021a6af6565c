#pragma once
// The signed-in user's id and name, kept in the settings (not secret) so that the command line
// can list that user's recordings while the research server cannot be reached. The tokens
// themselves stay in the key store only.

#include <QString>

#include <optional>

namespace savedAccount {

struct Account {
  qint64 userId = 0;
  QString userName;
};

void save(const Account& account);
std::optional<Account> load();
void clear();

}  // namespace savedAccount
