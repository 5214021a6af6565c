/*
 * Gives each server client test a fresh setup. SetUp switches the tokens to memory and clears
 * them, shortens the HTTP limits, starts a fake server with serverOptions(), points the client at
 * it and adds the account "kim". It then registers a new UserViewModel and captures login-expiry
 * calls and diagnostic lines. TearDown undoes these steps, and signIn() and the token accessors
 * rely on that state.
 */
#pragma once
// A fake research server on 127.0.0.1, the in-memory token store, a registered account
// controller and captured diagnostic lines: the common ground of the server client tests.

#include <gtest/gtest.h>

#include <QStringList>
#include <QTemporaryDir>

#include "core/controller_registry.h"
#include "core/diag.h"
#include "core/server_settings.h"
#include "dataSource/http_client.h"
#include "fake_research_server.h"
#include "service/login_expiry.h"
#include "service/token_service.h"
#include "support/task_runner.h"
#include "viewModel/user_viewmodel.h"

class ServerTest : public ::testing::Test {
 protected:
  // Override to serve HTTPS or change the server options before it starts.
  virtual fakeserver::Options serverOptions() { return {}; }

  void SetUp() override {
    // Stored tokens are cleared before anything else, so tokens left by an earlier test do not
    // carry over.
    tokenService::useMemoryStore();
    testsupport::wait(tokenService::clearTokens());
    // The short limits (1.5 s inactivity, 2 s deadline, 3 s slow-answer wait) keep fault tests
    // that delay or drop answers well inside the 20 s that testsupport::wait allows.
    HttpLimits quick;
    quick.inactivity = std::chrono::milliseconds(1500);
    quick.deadline = std::chrono::milliseconds(2000);
    quick.slowAnswerWait = std::chrono::milliseconds(3000);
    HttpClient::setDefaultLimits(quick);
    server_ = std::make_unique<fakeserver::FakeResearchServer>(serverOptions());
    // If the server cannot bind, this fatal failure skips the test body. TearDown still runs.
    ASSERT_TRUE(server_->start());
    serverSettings::setCommandLineServerUrl(server_->baseUrl());
    userId_ = server_->addAccount(QStringLiteral("kim"), QStringLiteral("pass-word-1"),
                                  QStringLiteral("kim@lab.example"));
    // The registry is emptied first, so it holds only this test's controllers.
    ControllerRegistry::instance().clear();
    users_ = ControllerRegistry::instance().put(std::make_unique<UserViewModel>());
    dialogs_ = 0;
    // dialogs_ counts how often the login-expiry handler fires, so a test can check that expiry
    // was reported once or not at all.
    loginExpiry::setHandler([this] { ++dialogs_; });
    setDiagSink([this](const QString& line) { lines_ << line; });
  }

  void TearDown() override {
    // The sink and the handler both capture this, so they are removed before the fixture goes
    // away.
    setDiagSink({});
    loginExpiry::setHandler({});
    ControllerRegistry::instance().clear();
    server_->stop();
    serverSettings::setCommandLineServerUrl({});
    serverSettings::clearTrustedCaCertificates();
    HttpClient::setDefaultLimits(HttpLimits{});
  }

  tokenService::Tokens tokens() { return testsupport::wait(tokenService::getTokens()); }
  QString storedAccess() { return tokens().value(QLatin1String(tokenService::kAccessKey)); }
  QString storedRefresh() { return tokens().value(QLatin1String(tokenService::kRefreshKey)); }

  // Signs "kim" in through the server (tokens stored, userList filled).
  void signIn() {
    // wait() rethrows any exception from getUser. An ASSERT failure below returns only from
    // signIn(), and the calling test goes on unless it checks for a fatal failure.
    testsupport::wait(users_->getUser(QStringLiteral("kim"), QStringLiteral("pass-word-1")));
    ASSERT_TRUE(users_->isLoggedin());
    ASSERT_FALSE(storedAccess().isEmpty());
  }

  // Substring search: true as soon as any captured line contains `text`.
  bool logged(const QString& text) const {
    for (const QString& l : lines_) {
      if (l.contains(text)) return true;
    }
    return false;
  }

  std::unique_ptr<fakeserver::FakeResearchServer> server_;
  UserViewModel* users_ = nullptr;
  qint64 userId_ = 0;
  int dialogs_ = 0;
  QStringList lines_;
};
