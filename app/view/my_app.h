#pragma once
// The root of the screens: MyApp holds the one navigator; its first route is
// the home gate MyHomePage, which registers the account controller, checks the
// stored login in the background and shows the sign-in screen.

#include <QWidget>

#include <memory>

#include <QCoro/QCoroTask>

#include "view/navigator.h"

class SignInScreen;
class UserViewModel;

class MyApp : public QWidget {
  Q_OBJECT
 public:
  static constexpr const char* kTitle = "Senvix-PPG";

  MyApp(Scheduler& scheduler, ControllerRegistry& registry, QWidget* parent = nullptr);
  // With a real-time scheduler of its own.
  explicit MyApp(ControllerRegistry& registry, QWidget* parent = nullptr);
  ~MyApp() override;
  Navigator& navigator() const { return *navigator_; }

 private:
  std::unique_ptr<Scheduler> ownScheduler_;
  Navigator* navigator_;
};

class MyHomePage : public Screen {
  Q_OBJECT
 public:
  explicit MyHomePage(Navigator& navigator, QWidget* parent = nullptr);

  // Reads the stored tokens; with both present, starts the account check
  // without waiting.
  QCoro::Task<> checkTokenValidity();
  SignInScreen* signInScreen() const { return signIn_; }
  UserViewModel* userViewModel() const { return userViewModel_; }

 private:
  UserViewModel* userViewModel_;
  SignInScreen* signIn_;
};

// Shows the "로그인 만료" dialog; its "확인" leaves a new sign-in screen alone
// in the stack.
void showLoginExpiredDialog(Navigator& navigator);

// Puts MyApp into the host's window: fills it, applies the theme, installs the
// login-expiry dialog and the window-close guard. The window keeps ownership of
// MyApp.
// Without a scheduler, MyApp keeps a real-time one of its own.
MyApp* attachRootScreen(QWidget* window, Scheduler* scheduler);
