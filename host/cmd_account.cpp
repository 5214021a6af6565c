// senvix_ppg login / logout: the window's sign-in and sign-out for scripted studies. The tokens
// go to the same key store as the window's; the password is read from stdin, never from an
// argument (arguments show in process lists and shell histories).

#include <QCoreApplication>

#include <cstdio>

#include "cli_account.h"
#include "command.h"
#include "dataSource/server_error.h"
#include "secret_input.h"
#include "service/saved_account.h"
#include "service/token_service.h"
#include "viewModel/user_viewmodel.h"

namespace {

// Help goes to stdout and runLogin then returns 0.
void printLoginHelp() {
  std::fputs(
      "Usage: senvix_ppg login USERID [--server-url URL]\n\n"
      "Signs USERID in to the research server and keeps the login in the system's key store,\n"
      "as the window does; the user's id and name are also saved in the settings so that\n"
      "'data list' works offline. The password is read from standard input (not echoed on a\n"
      "terminal); it is never taken from an argument.\n\n"
      "Exit status: 0 when signed in, 1 when the sign-in failed (wrong password, server not\n"
      "reachable, no key store), 2 on a bad option or no password.\n",
      stdout);
}

void printLogoutHelp() {
  std::fputs(
      "Usage: senvix_ppg logout\n\n"
      "Removes the login from the key store and the saved user from the settings, as the\n"
      "window's sign-out does.\n\n"
      "Exit status: 0 when nobody is signed in afterwards, 1 when the key store kept the\n"
      "login, 2 on a bad option.\n",
      stdout);
}

// Maps a ServerError message to text; "fail" is also used for an empty user list. Any message
// other than fail, email or network is reported as a timeout.
QString signInFailure(const QString& message) {
  if (message == QLatin1String("fail")) return QStringLiteral("wrong user id or password");
  if (message == QLatin1String("email")) {
    return QStringLiteral("the e-mail address of this account must be confirmed first");
  }
  if (message == QLatin1String("network")) {
    return QStringLiteral("the research server could not be reached");
  }
  return QStringLiteral("the research server did not answer in time; try again later");
}

bool isHelp(const QString& a) {
  return a == QLatin1String("-h") || a == QLatin1String("--help");
}

int runLogin(const QStringList& args, int argc, char** argv) {
  QString userid;
  // Help is looked for in a separate first pass, so `login --bad -h` still prints help instead of
  // failing on --bad.
  for (const QString& a : args) {
    if (isHelp(a)) {
      printLoginHelp();
      return 0;
    }
  }
  for (const QString& a : args) {
    // Any argument beginning with --password, with or without a value, is refused with status 2,
    // so a password never comes from the command line.
    if (a.startsWith(QLatin1String("--password"))) {
      std::fprintf(stderr,
                   "senvix_ppg login: the password is read from standard input, never from an "
                   "argument\n");
      return 2;
    }
    // A second positional argument is an error; exactly one user id is accepted.
    if (a.startsWith(QLatin1Char('-')) || !userid.isEmpty()) {
      std::fprintf(stderr, "senvix_ppg login: unexpected argument '%s' (see login --help)\n",
                   qPrintable(a));
      return 2;
    }
    userid = a;
  }
  if (userid.isEmpty()) {
    std::fprintf(stderr, "senvix_ppg login: give the user id: login USERID\n");
    return 2;
  }
  // The password is read before the Qt application and controllers are created. An empty line
  // counts as no password and gives status 2.
  const std::optional<QString> password = readSecretLine(QStringLiteral("Password: "));
  if (!password || password->isEmpty()) {
    std::fprintf(stderr, "senvix_ppg login: no password on standard input\n");
    return 2;
  }

  QCoreApplication app(argc, argv);
  useProgramIdentity();
  CliAccount account(QStringLiteral("login"));
  QList<User> users;
  // A ServerError ends with status 1; other exceptions leave run() and are not caught here.
  try {
    users = account.run(account.users().getUser(userid, *password));
  } catch (const ServerError& e) {
    account.fail(signInFailure(e.message()));
    return 1;
  }
  // A list that is empty without an exception is reported like a wrong password.
  if (users.isEmpty()) {
    account.fail(signInFailure(QStringLiteral("fail")));
    return 1;
  }
  // The sign-in saves the tokens without waiting; this read comes after the save.
  const tokenService::Tokens tokens = account.run(tokenService::getTokens());
  // Even when tokens were read, a missing key store counts as a failed sign-in, because nothing
  // would keep them.
  if (!tokenService::usesKeyStore()) {
    account.fail(QStringLiteral("no secure key store is available, so the login cannot be kept"));
    return 1;
  }
  if (tokens.value(QLatin1String(tokenService::kAccessKey)).isEmpty()) {
    account.fail(QStringLiteral("the research server accepted the password but issued no login"));
    return 1;
  }
  const User& user = users.first();
  // A user with no id is saved and printed as id 0; an empty user name falls back to the id typed
  // on the command line.
  savedAccount::save({user.userId.value_or(0), user.userName});
  std::printf("Signed in as %s (user id %lld).\n",
              user.userName.isEmpty() ? qPrintable(userid) : user.userName.toUtf8().constData(),
              static_cast<long long>(user.userId.value_or(0)));
  return 0;
}

int runLogout(const QStringList& args, int argc, char** argv) {
  // Arguments are checked in order, so `logout x --help` fails on x before it reaches --help.
  for (const QString& a : args) {
    if (isHelp(a)) {
      printLogoutHelp();
      return 0;
    }
    std::fprintf(stderr, "senvix_ppg logout: unexpected argument '%s' (see logout --help)\n",
                 qPrintable(a));
    return 2;
  }
  QCoreApplication app(argc, argv);
  useProgramIdentity();
  CliAccount account(QStringLiteral("logout"));
  // The result of signOut() is not checked; success is judged by reading the tokens again, and any
  // non-empty value left gives status 1.
  account.run(account.users().signOut());
  const tokenService::Tokens left = account.run(tokenService::getTokens());
  for (const QString& value : left) {
    if (!value.isEmpty()) {
      account.fail(QStringLiteral("the key store kept the login; it could not be removed"));
      return 1;
    }
  }
  std::printf("Signed out.\n");
  return 0;
}

// Each registration hands a HostCommand (name, usage line, one-line summary, handler) to
// CommandRegistration.
const CommandRegistration loginRegistration(HostCommand{
    QStringLiteral("login"), QStringLiteral("login USERID"),
    QStringLiteral("sign in to the research server (password from stdin)"), runLogin});
const CommandRegistration logoutRegistration(HostCommand{
    QStringLiteral("logout"), QStringLiteral("logout"),
    QStringLiteral("remove the login from this computer"), runLogout});

}  // namespace
