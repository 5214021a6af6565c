/*
 * Builds and runs the sign-up details form. Each input call adds a line edit and a hidden red
 * error label, appended as a pair to fields_ and errors_, so one Field value indexes both lists;
 * the organisation category is a separate combo box. Pressing submit runs validate, which updates
 * every error label at once. Only when all checks pass does it start _signUp, which sends the
 * values through UserViewModel::setUser. On failure _signUp shows a notice with the bracketed part
 * of the error; on success it pushes SignUpCompleteScreen with the e-mail. Cancel opens the shared
 * cancel dialog with two screens to leave.
 */
#include "view/sign_up_info.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QRegularExpression>
#include <QScrollArea>
#include <QVBoxLayout>

#include "style.h"
#include "view/sign_up_complete.h"
#include "view/sign_up_terms.h"
#include "view/widgets/app_button.h"
#include "view/widgets/page.h"
#include "view/widgets/senvix_app_bar.h"
#include "view/widgets/text.h"
#include "viewModel/user_viewmodel.h"

namespace {
// The one message shared by every required field that has no check beyond "not empty".
const QString kFilled = QStringLiteral("내용을 입력하세요");
}  // namespace

// Only the first bracketed run is kept, and it needs at least one character between the brackets.
// For example, "code 7 [taken] [x]" gives "taken", while text without brackets, or with only "[]",
// gives an empty string, so the notice body is then empty.
QString SignUpInfoScreen::signUpErrorMessage(const QString& errorText) {
  static const QRegularExpression bracketed(QStringLiteral("\\[([^\\]]+)\\]"));
  const QRegularExpressionMatch m = bracketed.match(errorText);
  return m.hasMatch() ? m.captured(1) : QString();
}

SignUpInfoScreen::SignUpInfoScreen(Navigator& nav, QWidget* parent)
    : Screen(nav, parent), userViewModel_(nav.registry().put(std::make_unique<UserViewModel>())) {
  setObjectName(QStringLiteral("SignUpInfoScreen"));
  QVBoxLayout* col = screenColumn(this);
  col->addWidget(new CustomAppBar(QStringLiteral("회원가입")));

  auto* content = new QWidget;
  auto* box = new QVBoxLayout(content);
  box->setContentsMargins(20, 12, 20, 20);
  box->setSpacing(6);
  const auto section = [box](const QString& title) {
    QLabel* l = makeLabel(title, 15, 600, QColor(0x55, 0x55, 0x55));
    l->setContentsMargins(0, 12, 0, 2);
    box->addWidget(l);
  };
  // The order of the input calls fixes the Field values: the n-th call fills fields_[n] and
  // errors_[n]. The calls must therefore follow the enum order userId, password, passwordConfirm,
  // userName, email, organizationName, department. The combo box is not added through input and
  // has no Field.
  const auto input = [this, box](const QString& hint, bool hidden) {
    auto* edit = new QLineEdit;
    edit->setPlaceholderText(hint);
    edit->setMinimumHeight(AppStyle::fieldMinHeight);
    if (hidden) edit->setEchoMode(QLineEdit::Password);
    QLabel* error = makeLabel(QString(), 13, 400, QColor(0xD3, 0x2F, 0x2F));
    // Starts hidden; fieldError treats a hidden label as "no error", so an untouched form reports
    // none.
    error->hide();
    box->addWidget(edit);
    box->addWidget(error);
    fields_ << edit;
    errors_ << error;
  };
  section(QStringLiteral("계정 정보"));
  input(QStringLiteral("아이디"), false);
  input(QStringLiteral("비밀번호"), true);
  input(QStringLiteral("비밀번호 확인"), true);
  section(QStringLiteral("사용자 정보"));
  input(QStringLiteral("사용자 이름"), false);
  input(QStringLiteral("이메일"), false);
  section(QStringLiteral("기관 정보"));
  category_ = new QComboBox;
  category_->setObjectName(QStringLiteral("categoryField"));
  category_->addItems(kCategories);
  category_->setCurrentIndex(-1);  // nothing chosen: the empty text is sent
  // Qt shows the placeholder only while the current index is -1, which the line above sets.
  category_->setPlaceholderText(QStringLiteral("기관 카테고리"));
  category_->setMinimumHeight(AppStyle::fieldMinHeight);
  box->addWidget(category_);
  input(QStringLiteral("기관명"), false);
  input(QStringLiteral("소속명"), false);
  box->addStretch(1);
  // Stretch factor 1 gives the scroll page all spare height, so the button bar added next stays at
  // the bottom.
  col->addWidget(makeScrollPage(content), 1);

  auto* bar = new QWidget;
  auto* buttons = new QHBoxLayout(bar);
  buttons->setContentsMargins(20, 8, 20, 16);
  buttons->setSpacing(10);
  auto* cancel = new AppButton(QStringLiteral("취소"), ButtonKind::outlined);
  auto* submit = new AppButton(QStringLiteral("가입하기"), ButtonKind::filled);
  buttons->addWidget(cancel, 1);
  buttons->addWidget(submit, 1);
  col->addWidget(bar);
  connect(cancel, &QPushButton::clicked, this, [this]() { signCancelDialog(); });
  connect(submit, &QPushButton::clicked, this, [this]() {
    // The task from _signUp is not awaited. The click handler returns while the request continues,
    // and the coroutine's own checks handle a screen closed in the meantime.
    if (validate()) _signUp();
  });
}

QString SignUpInfoScreen::fieldError(Field f) const {
  // Visibility is asked relative to this screen, so the label's own shown/hidden state decides,
  // even while the screen itself is not on display.
  return errors_[f]->isVisibleTo(const_cast<SignUpInfoScreen*>(this)) ? errors_[f]->text()
                                                                      : QString();
}

bool SignUpInfoScreen::validate() {
  // Writes or clears the message, shows the label only when bad, and returns whether the field
  // passed.
  const auto check = [this](Field f, bool bad, const QString& message) {
    errors_[f]->setText(bad ? message : QString());
    errors_[f]->setVisible(bad);
    return !bad;
  };
  // The results are combined with &= instead of &&, so every check runs and every label is updated
  // in one press, not only up to the first failure.
  bool ok = true;
  ok &= check(userId, fields_[userId]->text().isEmpty(), QStringLiteral("아이디를 입력하세요"));
  ok &=
      check(password, fields_[password]->text().isEmpty(), QStringLiteral("비밀번호를 입력하세요"));
  // Only a mismatch is tested. With both password fields empty, the confirmation passes and only
  // the password field shows its error.
  ok &= check(passwordConfirm, fields_[passwordConfirm]->text() != fields_[password]->text(),
              QStringLiteral("비밀번호가 다릅니다."));
  // These four fields are checked only for being empty; any non-empty text passes, including the
  // e-mail.
  for (Field f : {userName, email, organizationName, department}) {
    ok &= check(f, fields_[f]->text().isEmpty(), kFilled);
  }
  return ok;
}

QCoro::Task<> SignUpInfoScreen::_signUp() {
  // The screen and the view model may be destroyed while the request is awaited; these QPointers
  // are checked after the co_await before either is used.
  QPointer<SignUpInfoScreen> self = this;
  QPointer<UserViewModel> user = userViewModel_;
  Navigator* nav = &navigator();
  if (!user) co_return;
  // The e-mail is read before the request, so the completion screen shows the address that was
  // sent even if the field changes while waiting.
  const QString mail = fields_[email]->text();
  QCoro::Task<std::optional<QList<User>>> request = user->setUser(
      fields_[userId]->text(), fields_[password]->text(), fields_[userName]->text(), mail,
      category_->currentText(), fields_[organizationName]->text(), fields_[department]->text());
  const std::optional<QList<User>> result = co_await std::move(request);
  if (!self) co_return;
  // Clears older notices before showing the result, so a new error notice or the next screen does
  // not sit under earlier ones.
  nav->closeAllNotices();
  if (!result) {
    // If the view model has gone, the error text is empty and the notice body becomes empty too.
    const QString error = user ? user->signUpError() : QString();
    nav->showNotice(QStringLiteral("회원가입 오류"), signUpErrorMessage(error), 5);
    co_return;
  }
  nav->push<SignUpCompleteScreen>(mail);
}

void SignUpInfoScreen::signCancelDialog() {
  // Two screens are left: this form and the terms screen beneath it.
  showSignCancelDialog(navigator(),
                       {QStringLiteral("가입을 취소하시겠습니까?"),
                        QStringLiteral("입력한 내용은 저장되지 않습니다.")},
                       2);
}

void SignUpInfoScreen::mousePressEvent(QMouseEvent* event) {
  // A tap on the background takes the keyboard focus away.
  if (QWidget* focused = focusWidget()) focused->clearFocus();
  Screen::mousePressEvent(event);
}
