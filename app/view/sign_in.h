#pragma once
// The first screen: sign in with a research-server account, continue without
// one, or go to the sign-up.

#include <QCoro/QCoroTask>

#include "view/navigator.h"

class QLineEdit;
class QLabel;
class QWidget;
class AppButton;
class UserViewModel;

class SignInScreen : public Screen {
  Q_OBJECT
 public:
  explicit SignInScreen(Navigator& navigator, QWidget* parent = nullptr);

  bool showLoginForm() const { return showLoginForm_; }
  void setShowLoginForm(bool show);

  QCoro::Task<> _login();
  void _skipLogin();
  void _cancelLogin();
  void _openSignUp();

  QLineEdit* idField() const { return idController_; }
  QLineEdit* passwordField() const { return passwordController_; }

  // The notice text for a failed sign-in, by the error's text.
  static QString loginErrorMessage(const QString& errorText);

 protected:
  void resizeEvent(QResizeEvent* event) override;

 private:
  UserViewModel* userViewModel_;
  QLabel* logo_;
  QWidget* logoBox_;
  QWidget* startButtons_;
  QWidget* form_;
  QLineEdit* idController_;
  QLineEdit* passwordController_;
  bool showLoginForm_ = false;
};
