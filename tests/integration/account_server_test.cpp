// Accounts against the local research server over real sockets: sign-in, sign-up, the token
// check at start and the refresh with its branches.

#include <QJsonArray>

#include "dataSource/server_error.h"
#include "support/server_fixture.h"

namespace {

using testsupport::wait;

// Builds on ServerTest, whose members (users_, server_, stored token getters, lines_, dialogs_)
// the tests here use.
class AccountTest : public ServerTest {
 protected:
  // The text form of the sign-in failure, or "" when it returned.
  QString signInFailure(const QString& user, const QString& password) {
    // Any ServerError is reduced to its text form. A call that returns normally, even with an
    // empty list, yields an empty string.
    try {
      wait(users_->getUser(user, password));
    } catch (const ServerError& e) {
      return e.textForm();
    }
    return {};
  }
};

TEST_F(AccountTest, SignInStoresTokensAndSignsIn) {
  const QList<User> users =
      wait(users_->getUser(QStringLiteral("kim"), QStringLiteral("pass-word-1")));
  // A sign-in returns exactly one user and stores both tokens with their issued prefixes.
  ASSERT_EQ(users.size(), 1);
  EXPECT_EQ(users.first().userId, userId_);
  EXPECT_EQ(users_->userId(), userId_);
  EXPECT_TRUE(storedAccess().startsWith(QStringLiteral("acc-")));
  EXPECT_TRUE(storedRefresh().startsWith(QStringLiteral("ref-")));
  EXPECT_TRUE(logged(QStringLiteral("response code : 200")));

  // The sign-in form carries exactly the two fields.
  const auto received = server_->requests(QStringLiteral("/user/login/"));
  // The request is checked field by field: exactly two multipart parts, user id first and password
  // second.
  ASSERT_EQ(received.size(), 1);
  ASSERT_EQ(received[0].parts.size(), 2);
  EXPECT_EQ(received[0].parts[0].name, QStringLiteral("userid"));
  EXPECT_EQ(received[0].parts[1].name, QStringLiteral("password"));
  EXPECT_TRUE(received[0].contentType.startsWith(QStringLiteral("multipart/form-data")));
}

TEST_F(AccountTest, SignInWithMessageSignsInButKeepsStoredTokens) {
  wait(tokenService::saveTokens(QStringLiteral("old-a"), QStringLiteral("old-r")));
  // With a login message set, the sign-in succeeds but the tokens saved just before are left as
  // they were.
  server_->setLoginMessage(QStringLiteral("kim"), QStringLiteral("다른 기기에서 로그인 중입니다."));
  const QList<User> users =
      wait(users_->getUser(QStringLiteral("kim"), QStringLiteral("pass-word-1")));
  ASSERT_EQ(users.size(), 1);
  EXPECT_TRUE(users_->isLoggedin());
  EXPECT_EQ(storedAccess(), QStringLiteral("old-a"));
  EXPECT_EQ(storedRefresh(), QStringLiteral("old-r"));
}

TEST_F(AccountTest, SignInFailuresCarryTheirMessages) {
  // A second account with an unconfirmed e-mail drives the "email" case.
  server_->addAccount(QStringLiteral("lee"), QStringLiteral("pass-word-2"),
                      QStringLiteral("lee@lab.example"), /*emailConfirmed=*/false);
  struct Case {
    const char* name;
    QString user, password;
    std::optional<fakeserver::FaultSpec> fault;
    QString expected;
  };
  using fakeserver::Fault;
  // Wrong password, unknown user and a 500 reply all read "fail". A dropped connection reads
  // "network", and a reply delayed 2500 ms reads "error".
  const Case cases[] = {
      {"wrong password",
       QStringLiteral("kim"),
       QStringLiteral("nope"),
       {},
       QStringLiteral("Exception: fail")},
      {"unknown user",
       QStringLiteral("who"),
       QStringLiteral("x"),
       {},
       QStringLiteral("Exception: fail")},
      {"unconfirmed e-mail",
       QStringLiteral("lee"),
       QStringLiteral("pass-word-2"),
       {},
       QStringLiteral("Exception: email")},
      {"server error", QStringLiteral("kim"), QStringLiteral("pass-word-1"),
       fakeserver::FaultSpec{Fault::Status, {}, 1, 500, "{\"detail\":\"boom\"}", {}},
       QStringLiteral("Exception: fail")},
      {"dropped connection", QStringLiteral("kim"), QStringLiteral("pass-word-1"),
       fakeserver::FaultSpec{Fault::Drop, {}, 1, 0, {}, {}}, QStringLiteral("Exception: network")},
      {"no answer in time", QStringLiteral("kim"), QStringLiteral("pass-word-1"),
       fakeserver::FaultSpec{Fault::Delay, {}, 1, 0, {}, std::chrono::milliseconds(2500)},
       QStringLiteral("Exception: error")},
  };
  for (const Case& c : cases) {
    // Faults are cleared first so each case sees only its own fault. Every case must leave the
    // user signed out.
    server_->clearFaults();
    if (c.fault) server_->addFault(*c.fault);
    EXPECT_EQ(signInFailure(c.user, c.password), c.expected) << c.name;
    EXPECT_FALSE(users_->isLoggedin()) << c.name;
  }
  // No failing case stored an access token.
  EXPECT_TRUE(storedAccess().isEmpty());
}

TEST_F(AccountTest, SignInAnsweredWithoutUsableUserGivesEmptyResult) {
  // An answer that is not JSON yields an empty user list rather than an exception.
  server_->addFault({fakeserver::Fault::NonJson, QStringLiteral("/user/login/"), 1, 0, {}, {}});
  EXPECT_TRUE(
      wait(users_->getUser(QStringLiteral("kim"), QStringLiteral("pass-word-1"))).isEmpty());

  // A userEmail that is a number makes the user unusable: again an empty list, plus a logged
  // data-source error.
  server_->setUserDataOverride(QStringLiteral("kim"), QStringLiteral("userEmail"), 42);
  EXPECT_TRUE(
      wait(users_->getUser(QStringLiteral("kim"), QStringLiteral("pass-word-1"))).isEmpty());
  EXPECT_TRUE(logged(QStringLiteral("dataSource Error e :: ")));
  EXPECT_FALSE(users_->isLoggedin());
}

TEST_F(AccountTest, SignInWithServerDownIsANetworkError) {
  server_->stop();
  EXPECT_EQ(signInFailure(QStringLiteral("kim"), QStringLiteral("pass-word-1")),
            QStringLiteral("Exception: network"));
}

// A successful sign-up gives a present but empty result and leaves signUpError empty.
TEST_F(AccountTest, SignUpSendsTheFormAndCreatesAnUnconfirmedAccount) {
  const auto result = wait(users_->setUser(
      QStringLiteral("park"), QStringLiteral("long-password"), QStringLiteral("박연구"),
      QStringLiteral("park@lab.example"), QStringLiteral("대학"), QStringLiteral("한국대학교"),
      QStringLiteral("생체공학과")));
  ASSERT_TRUE(result.has_value());
  EXPECT_TRUE(result->isEmpty());
  EXPECT_TRUE(users_->signUpError().isEmpty());

  const auto received = server_->requests(QStringLiteral("/user/signup/"));
  ASSERT_EQ(received.size(), 1);
  QStringList names, values;
  for (const auto& p : received[0].parts) {
    names << p.name;
    values << QString::fromUtf8(p.content);
  }
  EXPECT_EQ(names, (QStringList{"userid", "username", "email", "password1", "password2",
                                "organizationCategory", "organizationName", "departmentName"}));
  // Indexes follow the field order above: 3 and 4 are the two password fields, both sent the same
  // value, and 6 is the organisation name.
  EXPECT_EQ(values[3], QStringLiteral("long-password"));
  EXPECT_EQ(values[4], QStringLiteral("long-password"));
  EXPECT_EQ(values[6], QStringLiteral("한국대학교"));

  // The new account must confirm its e-mail first.
  try {
    // The new account is refused with the "email" message until the server marks it confirmed,
    // after which the same credentials sign in.
    wait(users_->getUser(QStringLiteral("park"), QStringLiteral("long-password")));
    FAIL() << "signed in without e-mail confirmation";
  } catch (const ServerError& e) {
    EXPECT_EQ(e.message(), QStringLiteral("email"));
  }
  server_->confirmEmail(QStringLiteral("park"));
  EXPECT_EQ(wait(users_->getUser(QStringLiteral("park"), QStringLiteral("long-password"))).size(),
            1);
}

TEST_F(AccountTest, SignUpFieldErrorsEndInSignUpError) {
  struct Case {
    QString userid, password, email;
    QString expected;  // text between the first "[" and the next "]"
  };
  // Cases cover a duplicate e-mail, a password under eight characters, and a user id already
  // taken.
  const Case cases[] = {
      {QStringLiteral("a1"), QStringLiteral("long-password"), QStringLiteral("kim@lab.example"),
       QStringLiteral("이미 이 이메일 주소로 등록된 사용자가 있습니다.")},
      {QStringLiteral("a2"), QStringLiteral("short"), QStringLiteral("a2@lab.example"),
       QStringLiteral("비밀번호가 너무 짧습니다. 최소 8 문자를 포함해야 합니다.")},
      {QStringLiteral("kim"), QStringLiteral("long-password"), QStringLiteral("k2@lab.example"),
       QStringLiteral("이미 사용 중인 아이디입니다.")},
  };
  for (const Case& c : cases) {
    const auto result =
        wait(users_->setUser(c.userid, c.password, QStringLiteral("이름"), c.email, {}, {}, {}));
    EXPECT_FALSE(result.has_value());
    const QString text = users_->signUpError();
    EXPECT_TRUE(text.startsWith(QStringLiteral("Exception: "))) << text.toStdString();
    // For "Exception: … [msg] …", open is the index of '[' and the text taken runs from open+1 for
    // close-open-1 characters, which is exactly msg.
    const int open = text.indexOf(QLatin1Char('['));
    const int close = text.indexOf(QLatin1Char(']'), open);
    ASSERT_GE(open, 0) << text.toStdString();
    EXPECT_EQ(text.mid(open + 1, close - open - 1), c.expected) << text.toStdString();
  }
  // The refused sign-up with a duplicate e-mail created no account.
  EXPECT_FALSE(server_->hasAccount(QStringLiteral("a1")));

  // A refusal that is not a JSON object gives none and leaves signUpError alone.
  server_->addFault({fakeserver::Fault::Status, {}, 1, 502, "<html>bad gateway</html>", {}});
  // A 502 with an HTML body gives no result and leaves the previous signUpError text unchanged.
  const QString before = users_->signUpError();
  EXPECT_FALSE(wait(users_->setUser(QStringLiteral("a3"), QStringLiteral("long-password"), {},
                                    QStringLiteral("a3@lab.example"), {}, {}, {}))
                   .has_value());
  EXPECT_EQ(users_->signUpError(), before);
}

TEST_F(AccountTest, CheckTokenSignsInOrFallsBackToRefresh) {
  const auto [access, refresh] = server_->issueTokens(QStringLiteral("kim"));
  // A valid access token signs in directly, with no refresh request.
  wait(users_->checkToken(access, refresh));
  EXPECT_EQ(users_->userId(), userId_);
  EXPECT_TRUE(server_->requests(QStringLiteral("/user/token_refresh/")).isEmpty());

  // The user is cleared so the second check can only sign in through the refresh path.
  users_->clearUser();
  server_->expireAccessTokens();
  wait(users_->checkToken(access, refresh));
  EXPECT_EQ(users_->userId(), userId_) << "signed in through the refresh";
  EXPECT_EQ(server_->requests(QStringLiteral("/user/token_refresh/")).size(), 1);
  EXPECT_FALSE(storedRefresh().isEmpty());
  // The refresh rotates the token, and the new refresh token replaces the old one in the store.
  EXPECT_NE(storedRefresh(), refresh) << "the rotated refresh token is stored";
  EXPECT_EQ(dialogs_, 0);
}

TEST_F(AccountTest, CheckTokenWithServerDownChangesNothing) {
  signIn();
  const QString access = storedAccess();
  server_->stop();
  // With the server down the check changes nothing: still signed in, same token, no dialog.
  wait(users_->checkToken(access, storedRefresh()));
  EXPECT_TRUE(users_->isLoggedin());
  EXPECT_EQ(storedAccess(), access);
  EXPECT_EQ(dialogs_, 0);
}

TEST_F(AccountTest, RefreshBranches) {
  using fakeserver::Fault;
  const QString path = QStringLiteral("/user/token_refresh/");

  // 200: new tokens stored, signed in.
  auto [access, refresh] = server_->issueTokens(QStringLiteral("kim"));
  // A 200 refresh stores a fresh access token and signs in.
  wait(tokenService::saveTokens(access, refresh));
  wait(users_->refreshAccessToken(refresh));
  EXPECT_TRUE(users_->isLoggedin());
  EXPECT_NE(storedAccess(), access);
  EXPECT_FALSE(storedAccess().isEmpty());

  // 204: tokens cleared, signed out, no dialog.
  server_->addFault({Fault::Status, path, 1, 204, {}, {}});
  // The one-shot 204 clears both tokens and signs out without asking for the dialog.
  wait(users_->refreshAccessToken(storedRefresh()));
  EXPECT_FALSE(users_->isLoggedin());
  EXPECT_TRUE(storedAccess().isEmpty());
  EXPECT_TRUE(storedRefresh().isEmpty());
  EXPECT_EQ(dialogs_, 0);

  // 500: tokens stay, signed out.
  wait(tokenService::saveTokens(QStringLiteral("a"), QStringLiteral("r")));
  // The one-shot 500 leaves the stored tokens alone.
  server_->addFault({Fault::Status, path, 1, 500, "{}", {}});
  wait(users_->refreshAccessToken(QStringLiteral("r")));
  EXPECT_EQ(storedAccess(), QStringLiteral("a"));
  EXPECT_EQ(dialogs_, 0);

  // 401 (refresh token refused): tokens cleared and the dialog requested once.
  wait(users_->refreshAccessToken(QStringLiteral("r")));
  // The 500 fault was used up, so this call reaches the server, which refuses the never-issued
  // token "r". Both tokens are cleared and the dialog is requested once.
  EXPECT_TRUE(storedAccess().isEmpty());
  EXPECT_TRUE(storedRefresh().isEmpty());
  EXPECT_EQ(dialogs_, 1);
  EXPECT_TRUE(logged(QStringLiteral("refresh token also 401 인증 실패")));

  // No answer: swallowed, nothing changes.
  wait(tokenService::saveTokens(QStringLiteral("a"), QStringLiteral("r")));
  // With the server stopped, the refresh failure is swallowed: the token stays and the dialog
  // count stays at 1.
  server_->stop();
  wait(users_->refreshAccessToken(QStringLiteral("r")));
  EXPECT_EQ(storedRefresh(), QStringLiteral("r"));
  EXPECT_EQ(dialogs_, 1);
}

TEST_F(AccountTest, CheckTokenValidityNeedsBothTokens) {
  // Neither an empty store nor an access token without a refresh token leads to a request.
  wait(checkTokenValidity(users_));
  wait(tokenService::saveTokens(QStringLiteral("only-access"), QString()));
  wait(checkTokenValidity(users_));
  EXPECT_TRUE(server_->requests().isEmpty()) << "no request without both tokens";

  const auto [access, refresh] = server_->issueTokens(QStringLiteral("kim"));
  wait(tokenService::saveTokens(access, refresh));
  wait(checkTokenValidity(users_));
  // The check runs in the background, so sign-in is polled for instead of expected right after the
  // wait.
  EXPECT_TRUE(testsupport::spinUntil([&] { return users_->isLoggedin(); }));

  // Expired login whose refresh fails too: the dialog is requested.
  users_->clearUser();
  // Expired access plus revoked refresh is the path that requests the dialog.
  server_->expireAccessTokens();
  server_->revokeRefreshTokens();
  wait(checkTokenValidity(users_));
  EXPECT_TRUE(testsupport::spinUntil([&] { return dialogs_ == 1; }));
  EXPECT_FALSE(users_->isLoggedin());
}

TEST_F(AccountTest, TokensNeverReachDiagnosticLines) {
  signIn();
  server_->expireAccessTokens();
  // A check with an expired access token makes the refresh run too, so tokens from the sign-in and
  // the refresh both pass through the logged lines.
  wait(users_->checkToken(storedAccess(), storedRefresh()));
  const QString access = storedAccess();
  const QString refresh = storedRefresh();
  ASSERT_FALSE(lines_.isEmpty());
  // Both the known token prefixes and the current stored values must be absent from every
  // diagnostic line.
  for (const QString& line : lines_) {
    EXPECT_FALSE(line.contains(QStringLiteral("acc-"))) << line.toStdString();
    EXPECT_FALSE(line.contains(QStringLiteral("ref-"))) << line.toStdString();
    EXPECT_FALSE(line.contains(access));
    EXPECT_FALSE(line.contains(refresh));
  }
}

}  // namespace

namespace {

// The account controller goes away while its sign-in waits for the server: the call ends with
// an error and nothing touches the removed controller.
TEST_F(AccountTest, ControllerRemovedDuringACallIsNotTouched) {
  // The 400 ms delay keeps the sign-in pending while the controller is removed and users_ dropped,
  // so completion happens with no controller left.
  server_->addFault({fakeserver::Fault::Delay, {}, 1, 0, {}, std::chrono::milliseconds(400)});
  QCoro::Task<QList<User>> call =
      users_->getUser(QStringLiteral("kim"), QStringLiteral("pass-word-1"));
  ASSERT_TRUE(ControllerRegistry::instance().remove<UserViewModel>());
  users_ = nullptr;
  try {
    testsupport::wait(std::move(call));
    FAIL() << "the call should end with an error";
  } catch (const ServerError& e) {
    EXPECT_EQ(e.message(), QStringLiteral("error"));
  }
}

// Tokens are stored when the sign-in answer has no "message" or a null one; any message, even
// an empty one, signs in without them.
TEST_F(AccountTest, SignInStoresTokensOnlyWithoutAMessage) {
  struct Case {
    const char* name;
    QByteArray message;
    bool stores;
  };
  // Each fragment carries its own trailing comma, so the body stays valid JSON; the absent case
  // adds nothing, e.g. {"success":true,"access":…}.
  const Case cases[] = {{"absent", "", true},
                        {"null", R"("message":null,)", true},
                        {"empty", R"("message":"",)", false}};
  for (const Case& c : cases) {
    // Old tokens are saved each round so a case that does not store shows old-a and old-r.
    wait(tokenService::saveTokens(QStringLiteral("old-a"), QStringLiteral("old-r")));
    server_->addFault({fakeserver::Fault::Status,
                       QStringLiteral("/user/login/"),
                       1,
                       200,
                       R"({"success":true,)" + c.message +
                           R"("access":"new-a","refresh":"new-r","userData":{"userId":41}})",
                       {}});
    const QList<User> users =
        wait(users_->getUser(QStringLiteral("kim"), QStringLiteral("pass-word-1")));
    ASSERT_EQ(users.size(), 1) << c.name;
    // The user id 41 comes from the crafted body, confirming that the forced answer was the one
    // parsed.
    EXPECT_EQ(users.first().userId, 41) << c.name;
    EXPECT_EQ(storedAccess(), c.stores ? QStringLiteral("new-a") : QStringLiteral("old-a"))
        << c.name;
    EXPECT_EQ(storedRefresh(), c.stores ? QStringLiteral("new-r") : QStringLiteral("old-r"))
        << c.name;
  }
}

}  // namespace
