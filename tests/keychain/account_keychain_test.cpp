// The token store on a real key store (run by tests/keychain.cmake inside a private keyring),
// and its in-memory fallback when no key store can be reached.

#include <gtest/gtest.h>

#include <QStringList>

#include <qt6keychain/keychain.h>

#include "core/diag.h"
#include "service/token_service.h"
#include "support/task_runner.h"

namespace {

using testsupport::wait;

// Reads an entry straight from the key store, bypassing the token service.
QString readEntry(const QString& key, QKeychain::Error* error) {
  // The job lives on the stack, so it must not delete itself after it finishes.
  QKeychain::ReadPasswordJob job(tokenService::serviceName());
  job.setAutoDelete(false);
  job.setKey(key);
  bool done = false;
  QObject::connect(&job, &QKeychain::Job::finished, [&] { done = true; });
  job.start();
  // Spins the event loop until finished fires, for at most 30 s.
  testsupport::spinUntil([&] { return done; }, std::chrono::seconds(30));
  *error = job.error();
  return job.textData();
}

TEST(KeyStore, TokensLiveInTheKeyStore) {
  // A separate service name keeps these entries apart from the application's own.
  tokenService::setServiceName(QStringLiteral("Senvix PPG test"));
  QStringList lines;
  // Every diagnostic line is collected, so the check at the end can see that no token value was
  // logged.
  setDiagSink([&](const QString& l) { lines << l; });

  // Before anything is saved, both keys are present with empty values.
  const auto empty = wait(tokenService::getTokens());
  EXPECT_EQ(empty.keys(), (QStringList{"access_token", "refresh_token"}));
  EXPECT_EQ(empty.value(QStringLiteral("access_token")), QString());

  // Not awaited: a read made after it must still see the new values.
  tokenService::saveTokens(QStringLiteral("acc-secret-1"), QStringLiteral("ref-secret-1"));
  const auto stored = wait(tokenService::getTokens());
  EXPECT_EQ(stored.value(QStringLiteral("access_token")), QStringLiteral("acc-secret-1"));
  EXPECT_EQ(stored.value(QStringLiteral("refresh_token")), QStringLiteral("ref-secret-1"));
  // If the store fell back to memory, the diagnostic lines say why.
  ASSERT_TRUE(tokenService::usesKeyStore()) << lines.join('\n').toStdString();

  QKeychain::Error error = QKeychain::NoError;
  EXPECT_EQ(readEntry(QStringLiteral("refresh_token"), &error), QStringLiteral("ref-secret-1"));
  EXPECT_EQ(error, QKeychain::NoError);

  wait(tokenService::clearTokens());
  // Reading straight from the key store shows that clearTokens removed the entry there too.
  readEntry(QStringLiteral("access_token"), &error);
  EXPECT_EQ(error, QKeychain::EntryNotFound);
  EXPECT_EQ(wait(tokenService::getTokens()).value(QStringLiteral("refresh_token")), QString());
  for (const QString& l : lines)
    EXPECT_FALSE(l.contains(QStringLiteral("secret"))) << l.toStdString();
  // The sink's lambda holds a reference to the local list, so it is removed before the list goes
  // away.
  setDiagSink({});
}

// Runs where no key store can be reached: the whole save, read and clear cycle must log exactly
// one line, with no token value in it.
TEST(NoKeyStore, TokensStayInMemoryWithOneDiagnosticLine) {
  QStringList lines;
  setDiagSink([&](const QString& l) { lines << l; });
  wait(tokenService::saveTokens(QStringLiteral("acc-secret-2"), QStringLiteral("ref-secret-2")));
  const auto stored = wait(tokenService::getTokens());
  EXPECT_EQ(stored.value(QStringLiteral("access_token")), QStringLiteral("acc-secret-2"));
  wait(tokenService::clearTokens());
  EXPECT_EQ(wait(tokenService::getTokens()).value(QStringLiteral("access_token")), QString());
  EXPECT_FALSE(tokenService::usesKeyStore());
  ASSERT_EQ(lines.size(), 1) << lines.join('\n').toStdString();
  EXPECT_TRUE(lines[0].contains(QStringLiteral("kept in memory for this run only")));
  EXPECT_FALSE(lines[0].contains(QStringLiteral("secret-2")));
  // Removed for the same reason as in TokensLiveInTheKeyStore: the lambda refers to the local
  // list.
  setDiagSink({});
}

}  // namespace
