/*
 * Puts the command line's controllers into the process-wide ControllerRegistry and drives Qt's
 * event loop until a coroutine has finished. The constructor registers the user controller at
 * once. The experiment and data-list controllers are registered on first access. The destructor
 * clears the whole registry and resets the diagnostic sink. The value-less run() wraps its task
 * into a Task<bool>, so the template run() can drive it. requireSignIn() turns the stored-login
 * check into an exit status, with a message on stderr.
 */
#include "cli_account.h"

#include <QEventLoop>

#include <cstdio>

#include "core/controller_registry.h"
#include "core/diag.h"
#include "core/server_settings.h"
#include "viewModel/exp_info_viewmodel.h"
#include "viewModel/tab_data_list_viewmodel.h"
#include "viewModel/user_viewmodel.h"

void useProgramIdentity() {
  QCoreApplication::setApplicationName(QStringLiteral("senvix_ppg"));
  QCoreApplication::setOrganizationName(QStringLiteral("Senvix"));
}

CliAccount::CliAccount(QString command, bool verbose) : command_(std::move(command)) {
  // Without `verbose`, diagnostic lines go to a sink that drops them; the destructor resets the
  // sink to an empty function.
  if (!verbose) setDiagSink([](const QString&) {});
  // put() takes ownership through the unique_ptr and returns the pointer kept here; it stays valid
  // until the destructor clears the registry.
  users_ = ControllerRegistry::instance().put(std::make_unique<UserViewModel>());
}

CliAccount::~CliAccount() {
  // Clearing the registry destroys the controllers, so users_, experiments_ and dataList_ dangle
  // after this line.
  ControllerRegistry::instance().clear();
  setDiagSink({});
}

ExpInfoViewModel& CliAccount::experiments() {
  if (!experiments_) {
    experiments_ = ControllerRegistry::instance().put(std::make_unique<ExpInfoViewModel>());
  }
  return *experiments_;
}

DataListViewModel& CliAccount::dataList() {
  if (!dataList_) {
    dataList_ = ControllerRegistry::instance().put(std::make_unique<DataListViewModel>());
  }
  return *dataList_;
}

void CliAccount::spinUntil(const bool& done) {
  // If the task finished before run() got here, `done` is already true and no events are
  // processed; otherwise WaitForMoreEvents blocks until an event comes instead of busy-looping.
  while (!done) {
    QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
  }
}

void CliAccount::run(QCoro::Task<>&& task) {
  // The task is a parameter and so lives in the coroutine frame; `co_return true` only gives the
  // template run() a value to store, and that value is discarded.
  auto asValue = [](QCoro::Task<> t) -> QCoro::Task<bool> {
    co_await std::move(t);
    co_return true;
  };
  run(asValue(std::move(task)));
}

void CliAccount::fail(const QString& text) const {
  std::fprintf(stderr, "senvix_ppg %s: %s\n", qPrintable(command_), text.toUtf8().constData());
}

int CliAccount::requireSignIn() {
  using StoredLogin = UserViewModel::StoredLogin;
  switch (run(users_->verifyStoredLogin())) {
    case StoredLogin::signedIn:
      return 0;
    case StoredLogin::none:
      fail(QStringLiteral("not signed in: run 'senvix_ppg login USERID' first"));
      return 1;
    case StoredLogin::refused:
      fail(
          QStringLiteral("the research server refused the saved login (it may have expired): "
                         "run 'senvix_ppg login USERID' again"));
      return 1;
    // serverFailed leaves the switch and gets the unreachable-server message below, as does any
    // value not listed.
    case StoredLogin::serverFailed:
      break;
  }
  fail(QStringLiteral("the research server at %1 could not be reached")
           .arg(serverSettings::serverUrl()));
  return 1;
}
