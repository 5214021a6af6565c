#pragma once
// The research-server side of the command line: the same account, experiment and catalogue
// controllers as the window, registered in the process-wide registry, and the event loop
// driven until each step is done. Messages go to stderr as "senvix_ppg COMMAND: ...".

#include <QCoreApplication>
#include <QString>

#include <exception>
#include <memory>
#include <optional>

#include <qcoro/qcorotask.h>

class DataListViewModel;
class ExpInfoViewModel;
class UserViewModel;

// Organisation and program names of the window, so the command line reads the same settings
// and catalogue.
void useProgramIdentity();

class CliAccount {
 public:
  // `command` names the command in messages ("login", "data upload"). Diagnostic lines go to
  // stderr only when `verbose`.
  explicit CliAccount(QString command, bool verbose = false);
  ~CliAccount();
  CliAccount(const CliAccount&) = delete;
  CliAccount& operator=(const CliAccount&) = delete;

  UserViewModel& users() { return *users_; }
  // Registered on first use (its repository's token refresh goes through users()).
  ExpInfoViewModel& experiments();
  DataListViewModel& dataList();

  // Checks the stored login with the server. 0 when signed in; otherwise prints why and
  // returns 1 (not signed in, login refused, server unreachable).
  int requireSignIn();

  // Prints "senvix_ppg COMMAND: text" to stderr.
  void fail(const QString& text) const;

  // Runs `task` to its end on the event loop; its exception comes out of run().
  template <class T>
  T run(QCoro::Task<T>&& task) {
    std::optional<T> result;
    std::exception_ptr error;
    bool done = false;
    QCoro::Task<> runner = into(std::move(task), &result, &error, &done);
    spinUntil(done);
    if (error) std::rethrow_exception(error);
    return std::move(*result);
  }
  void run(QCoro::Task<>&& task);

 private:
  // Parameters live in the coroutine frame (a capturing lambda's would not).
  template <class T>
  static QCoro::Task<> into(QCoro::Task<T> task, std::optional<T>* result,
                            std::exception_ptr* error, bool* done) {
    try {
      *result = co_await std::move(task);
    } catch (...) {
      *error = std::current_exception();
    }
    *done = true;
  }
  static void spinUntil(const bool& done);

  QString command_;
  UserViewModel* users_ = nullptr;
  ExpInfoViewModel* experiments_ = nullptr;
  DataListViewModel* dataList_ = nullptr;
};
