/*
 * Keeps the signed-in state as the user list and drives sign-in, sign-up, token checks, refresh
 * and sign-out through a repository created on first use. Each coroutine takes a QPointer to
 * itself before its first await. After that await, it touches members or emits signals only if the
 * object still exists. changed follows each operation that can alter the state; userListChanged
 * fires only when the list really differs. Concurrent refreshes with the same refresh token wait
 * on one shared Completion instead of sending the token twice.
 */
#include "viewModel/user_viewmodel.h"

#include <QPointer>

#include "core/diag.h"
#include "service/saved_account.h"
#include "service/token_service.h"

UserViewModel::UserViewModel(QObject* parent) : QObject(parent) {}
UserViewModel::~UserViewModel() = default;

void UserViewModel::onInit() {
  // Idempotent; userRepository() calls it too, so the repository exists even when onInit has not
  // run yet.
  if (!userRepository_) userRepository_ = std::make_unique<UserRepository>();
}

UserRepository& UserViewModel::userRepository() {
  onInit();
  return *userRepository_;
}

std::optional<qint64> UserViewModel::userId() const {
  if (userList_.isEmpty()) return std::nullopt;
  // The first entry of the list counts as the signed-in user.
  return userList_.first().userId;
}

void UserViewModel::setUserList(const QList<User>& list) {
  const bool differs = list != userList_;
  userList_ = list;
  // The list is assigned even when it is equal, but the signal fires only on a difference.
  if (differs) emit userListChanged();
}

void UserViewModel::clearUser() {
  setUserList({});
  emit changed();
}

QCoro::Task<> UserViewModel::signOut() {
  QPointer<UserViewModel> self = this;
  // Nobody is signed in from this moment on, even while the key store is still working.
  clearUser();
  savedAccount::clear();
  co_await tokenService::clearTokens();
  // changed is emitted twice: once by clearUser, and again after the key store has been cleared.
  if (self) emit changed();
}

QCoro::Task<QList<User>> UserViewModel::getUser(QString userid, QString password) {
  QPointer<UserViewModel> self = this;
  QList<User> users = co_await userRepository().getUser(userid, password);
  if (self) {
    setUserList(users);
    emit changed();
  }
  co_return users;
}

QCoro::Task<std::optional<QList<User>>> UserViewModel::setUser(QString userid, QString password,
                                                               QString username, QString email,
                                                               QString organizationCategory,
                                                               QString organizationName,
                                                               QString departmentName) {
  QPointer<UserViewModel> self = this;
  try {
    // On success the repository's result is returned as is, and signUpError keeps its previous
    // text.
    co_return co_await userRepository().setUser(
        userid, password, username, email, organizationCategory, organizationName, departmentName);
  } catch (const ServerError& e) {
    if (self) {
      signUpError_ = e.textForm();
      emit signUpErrorChanged();
      emit changed();
    }
  } catch (const std::exception& e) {
    if (self) {
      // Failures that are not server errors get an "Exception: " prefix before their message.
      signUpError_ = QStringLiteral("Exception: ") + QString::fromUtf8(e.what());
      emit signUpErrorChanged();
      emit changed();
    }
  }
  co_return std::nullopt;
}

QCoro::Task<> UserViewModel::checkToken(QString access, QString refresh) {
  QPointer<UserViewModel> self = this;
  try {
    const QList<User> users = co_await userRepository().checkToken(access, refresh);
    // On failure the user list stays as it was, but changed is still emitted below.
    if (self) setUserList(users);
  } catch (const std::exception& e) {
    diag(QStringLiteral("checkToken failed: ") + QString::fromUtf8(e.what()));
  }
  if (self) emit changed();
}

QCoro::Task<UserViewModel::StoredLogin> UserViewModel::verifyStoredLogin() {
  QPointer<UserViewModel> self = this;
  const tokenService::Tokens tokens = co_await tokenService::getTokens();
  const QString access = tokens.value(QLatin1String(tokenService::kAccessKey));
  const QString refresh = tokens.value(QLatin1String(tokenService::kRefreshKey));
  // A missing or empty token counts as no stored login, and the server is not contacted.
  if (access.isEmpty() || refresh.isEmpty()) co_return StoredLogin::none;
  QList<User> users;
  try {
    users = co_await userRepository().checkToken(access, refresh);
  } catch (const std::exception& e) {
    diag(QStringLiteral("verifyStoredLogin: ") + QString::fromUtf8(e.what()));
    co_return StoredLogin::serverFailed;
  }
  // The refresh saves (or clears) the tokens without waiting; this read queues behind it.
  co_await tokenService::getTokens();
  // A destroyed controller reports serverFailed, since its user list can no longer be set.
  if (!self) co_return StoredLogin::serverFailed;
  setUserList(users);
  emit changed();
  // An empty list means the server refused both the tokens and the refresh.
  co_return users.isEmpty() ? StoredLogin::refused : StoredLogin::signedIn;
}

QCoro::Task<> UserViewModel::refreshAccessToken(QString refresh) {
  QPointer<UserViewModel> self = this;
  // A different refresh token starts a new request and replaces the shared completion; the older
  // caller finishes on its own.
  if (refreshing_ == refresh && refreshDone_) {
    // The completion is copied before awaiting because the running refresh resets the members when
    // it ends.
    const Completion<bool> running = *refreshDone_;
    co_await running;
    co_return;
  }
  refreshing_ = refresh;
  const Completion<bool> done;
  refreshDone_ = done;
  try {
    const QList<User> users = co_await userRepository().refreshAccessToken(refresh);
    if (self) setUserList(users);
  } catch (const std::exception& e) {
    diag(QStringLiteral("refreshAccessToken failed: ") + QString::fromUtf8(e.what()));
  }
  if (self) {
    refreshing_.reset();
    refreshDone_.reset();
    emit changed();
  }
  // The completion is signalled after the reset, even when the controller is gone, so callers
  // sharing this refresh resume.
  done.complete(true);
}

QCoro::Task<> checkTokenValidity(UserViewModel* viewModel) {
  QPointer<UserViewModel> vm = viewModel;
  tokenService::Tokens tokens;
  try {
    // A token-store failure ends the check quietly and leaves the sign-in state untouched.
    tokens = co_await tokenService::getTokens();
  } catch (const std::exception& e) {
    diag(QStringLiteral("checkTokenValidity: token store: ") + QString::fromUtf8(e.what()));
    co_return;
  }
  const QString access = tokens.value(QLatin1String(tokenService::kAccessKey));
  const QString refresh = tokens.value(QLatin1String(tokenService::kRefreshKey));
  // The check's task is started here and not awaited.
  if (vm && !access.isEmpty() && !refresh.isEmpty()) vm->checkToken(access, refresh);
}
