#pragma once
// Sign-up, step 3: the request was accepted; the account is finished through the e-mail.

#include "view/navigator.h"

class SignUpCompleteScreen : public Screen {
  Q_OBJECT
 public:
  SignUpCompleteScreen(Navigator& navigator, QString email, QWidget* parent = nullptr);
  const QString& email() const { return email_; }

 private:
  QString email_;
};
