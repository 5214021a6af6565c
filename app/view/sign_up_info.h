#pragma once
// Sign-up, step 2: account, user and organisation details, validated when "가입하기" is pressed
// and sent to the research server.

#include <QCoro/QCoroTask>
#include <QPointer>

#include "view/navigator.h"

class QComboBox;
class QLabel;
class QLineEdit;
class UserViewModel;

class SignUpInfoScreen : public Screen {
  Q_OBJECT
 public:
  static inline const QStringList kCategories = {QStringLiteral("학교"), QStringLiteral("연구소"),
                                                 QStringLiteral("기업"), QStringLiteral("개인"),
                                                 QStringLiteral("기타")};

  explicit SignUpInfoScreen(Navigator& navigator, QWidget* parent = nullptr);

  enum Field { userId, password, passwordConfirm, userName, email, organizationName, department };
  QLineEdit* field(Field f) const { return fields_[f]; }
  QComboBox* categoryField() const { return category_; }
  // The message shown under a field, "" when none.
  QString fieldError(Field f) const;

  // Validates every field together; true when all pass.
  bool validate();
  QCoro::Task<> _signUp();
  void signCancelDialog();
  // The notice text of a refusal: the first "[...]" of the error text, without the brackets.
  static QString signUpErrorMessage(const QString& errorText);

 protected:
  void mousePressEvent(QMouseEvent* event) override;

 private:
  QPointer<UserViewModel> userViewModel_;
  QList<QLineEdit*> fields_;
  QList<QLabel*> errors_;
  QComboBox* category_;
};
