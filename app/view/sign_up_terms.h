#pragma once
// Sign-up, step 1: the terms of use, which the user must accept before the details form.

#include "view/navigator.h"

class QPushButton;
class AppButton;

class SignUpScreen : public Screen {
  Q_OBJECT
 public:
  explicit SignUpScreen(Navigator& navigator, QWidget* parent = nullptr);

  bool agreedToTerms() const { return agreedToTerms_; }
  void setAgreedToTerms(bool agreed);
  QPushButton* consentButton() const { return consent_; }
  AppButton* nextButton() const { return next_; }
  void signCancelDialog();

 private:
  bool agreedToTerms_ = false;
  QPushButton* consent_;
  AppButton* next_;
};

// The "회원가입 취소" dialog of both sign-up forms. `body` is its text lines; "끝내기" closes
// the dialog and then pops `screensToLeave` screens (back to sign-in).
void showSignCancelDialog(Navigator& navigator, const QStringList& body, int screensToLeave);
