#pragma once
// Who is signed in. The whole program decides "signed in" by one thing: userList is not empty.

#include <QList>
#include <QObject>
#include <QString>

#include <memory>
#include <optional>

#include <qcoro/qcorotask.h>

#include "core/controller_registry.h"
#include "model/user.h"
#include "repository/repository.h"
#include "service/completion.h"

class UserViewModel : public QObject, public Controller {
  Q_OBJECT
  Q_PROPERTY(QString signUpError READ signUpError NOTIFY signUpErrorChanged)
 public:
  explicit UserViewModel(QObject* parent = nullptr);
  ~UserViewModel() override;

  // Creates the repository (and its data source and HTTP client) once.
  void onInit() override;

  UserRepository& userRepository();
  const QList<User>& userList() const { return userList_; }
  // The signed-in user's id; none when nobody is signed in.
  std::optional<qint64> userId() const;
  const QString& signUpError() const { return signUpError_; }
  bool isLoggedin() const { return !userList_.isEmpty(); }

  // Sign in: userList takes the result. ServerError ("network", "error", "email", "fail") is
  // passed on and leaves userList unchanged.
  QCoro::Task<QList<User>> getUser(QString userid, QString password);
  // Sign up: the empty list on success, none on failure (signUpError then holds its text).
  QCoro::Task<std::optional<QList<User>>> setUser(QString userid, QString password,
                                                  QString username, QString email,
                                                  QString organizationCategory,
                                                  QString organizationName, QString departmentName);
  // Verify stored tokens (falls back to a refresh). Failures are swallowed.
  QCoro::Task<> checkToken(QString access, QString refresh);
  // What the stored login amounts to when checked with the server.
  enum class StoredLogin {
    signedIn,      // userList holds the user
    none,          // no tokens are stored
    refused,       // the server refused them (and the refresh): nobody is signed in
    serverFailed,  // no answer, or an answer that could not be read: userList unchanged
  };
  // The command line's sign-in check: reads the stored tokens and verifies them (falling back
  // to a refresh). Unlike checkToken it tells a server that failed from a refused login, and it
  // returns only once new tokens of a refresh are in the key store, so a process may end then.
  QCoro::Task<StoredLogin> verifyStoredLogin();
  // Renew the tokens; userList takes the result. Calls made while a refresh with the same
  // refresh token is running share it (a rotated refresh token works only once).
  QCoro::Task<> refreshAccessToken(QString refresh);

  // Sign-in skipped: nobody is signed in.
  void clearUser();
  // Sign-out: both tokens leave the key store, the saved account leaves the settings and
  // nobody is signed in.
  QCoro::Task<> signOut();

 signals:
  void changed();
  void userListChanged();
  void signUpErrorChanged();

 private:
  void setUserList(const QList<User>& list);

  std::unique_ptr<UserRepository> userRepository_;
  QList<User> userList_;
  QString signUpError_;
  std::optional<QString> refreshing_;
  std::optional<Completion<bool>> refreshDone_;
};

// The home gate's start-up check: reads the stored tokens and, when both are present, starts
// `viewModel->checkToken` without waiting for it.
QCoro::Task<> checkTokenValidity(UserViewModel* viewModel);
