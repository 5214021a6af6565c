/*
 * Shows the terms step of sign-up, and provides the cancel dialog used by both sign-up forms. The
 * consent button flips agreedToTerms_ through setAgreedToTerms, which restyles both the consent
 * button and the "다음" button. "다음" pushes SignUpInfoScreen only while agreement is set. The
 * constructor ends with setAgreedToTerms(false), so the off look is applied from the start.
 * showSignCancelDialog builds a stay/leave dialog whose leave action closes it and pops screens
 * off the navigator.
 */
#include "view/sign_up_terms.h"

#include <QHBoxLayout>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

#include "style.h"
#include "view/sign_up_info.h"
#include "view/terms_text.h"
#include "view/widgets/app_button.h"
#include "view/widgets/dialogs.h"
#include "view/widgets/icons.h"
#include "view/widgets/page.h"
#include "view/widgets/senvix_app_bar.h"
#include "view/widgets/text.h"

namespace {

// The off look: white with a grey border and grey text. It shares the radius, font size, alignment
// and left padding with the on look, so toggling does not move the label.
const QString kOffLook = QStringLiteral(
    "QPushButton { background: white; color: #707070; border: 2px solid #E8E8E8;"
    " border-radius: 5px; font-size: 16px; text-align: left; padding-left: 16px; }");
// The %1 is filled by setAgreedToTerms with the primary colour in CSS form.
const QString kOnLook = QStringLiteral(
    "QPushButton { background: %1; color: white; border: none; border-radius: 5px;"
    " font-size: 16px; text-align: left; padding-left: 16px; }");

}  // namespace

void showSignCancelDialog(Navigator& nav, const QStringList& body, int screensToLeave) {
  QList<QWidget*> content;
  for (const QString& line : body) {
    auto* text = new WordWrapLabel(line);
    QFont f = text->font();
    f.setPixelSize(16);
    text->setFont(f);
    content << text;
  }
  AppButton* stay = dialogButton(QStringLiteral("남아있기"), false);
  AppButton* leave = dialogButton(QStringLiteral("끝내기"), true);
  QWidget* dialog = generalDialog(QStringLiteral("회원가입 취소"), content, {stay, leave}, 300);
  // Both handlers check this QPointer, so a click after the navigator is destroyed does nothing.
  // They are also tied to the dialog, so they disconnect when the dialog is deleted.
  QPointer<Navigator> guard = &nav;
  QObject::connect(stay, &QPushButton::clicked, dialog, [guard, dialog]() {
    if (guard) guard->closeDialog(dialog);
  });
  QObject::connect(leave, &QPushButton::clicked, dialog, [guard, dialog, screensToLeave]() {
    if (!guard) return;
    guard->closeDialog(dialog);
    // Pops at most screensToLeave screens and stops as soon as canGoBack reports false. A count
    // larger than the stack therefore ends early instead of popping past it.
    for (int i = 0; i < screensToLeave && guard->canGoBack(); ++i) guard->pop();
  });
  nav.showDialog(dialog);
}

SignUpScreen::SignUpScreen(Navigator& nav, QWidget* parent) : Screen(nav, parent) {
  setObjectName(QStringLiteral("SignUpScreen"));
  QVBoxLayout* col = screenColumn(this);
  col->addWidget(new CustomAppBar(QStringLiteral("회원가입-약관 동의")));

  auto* body = new QWidget;
  auto* box = new QVBoxLayout(body);
  box->setContentsMargins(20, 20, 20, 20);
  box->setSpacing(12);
  box->addWidget(makeLabel(QStringLiteral("(필수)Senvix 이용약관"), 17, 600));
  auto* terms = new QPlainTextEdit(serviceTermsText());
  terms->setObjectName(QStringLiteral("termsText"));
  terms->setReadOnly(true);
  terms->setFixedHeight(300);
  terms->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  QFont small = terms->font();
  small.setPixelSize(13);
  terms->setFont(small);
  box->addWidget(terms);

  consent_ = new QPushButton(QStringLiteral("약관에 동의합니다"));
  consent_->setObjectName(QStringLiteral("consentButton"));
  consent_->setFixedHeight(65);
  consent_->setIconSize(QSize(24, 24));
  consent_->setCursor(Qt::PointingHandCursor);
  // There is no separate checkbox widget; each click flips the state, and the button's icon shows
  // it.
  connect(consent_, &QPushButton::clicked, this, [this]() { setAgreedToTerms(!agreedToTerms_); });
  box->addWidget(consent_);
  box->addStretch(1);

  auto* buttons = new QHBoxLayout;
  buttons->setSpacing(10);
  auto* cancel = new AppButton(QStringLiteral("취소"), ButtonKind::outlined);
  next_ = new AppButton(QStringLiteral("다음"), ButtonKind::filled);
  next_->setObjectName(QStringLiteral("nextButton"));
  buttons->addWidget(cancel, 1);
  buttons->addWidget(next_, 1);
  box->addLayout(buttons);
  col->addWidget(body, 1);

  connect(cancel, &QPushButton::clicked, this, [this]() { signCancelDialog(); });
  connect(next_, &QPushButton::clicked, this, [this]() {
    // "다음" stays enabled while the terms are not accepted; the click is simply ignored.
    if (agreedToTerms_) navigator().push<SignUpInfoScreen>();
  });
  // Must run after consent_ and next_ exist, since the setter restyles both. The field initializer
  // alone would leave both buttons without their style.
  setAgreedToTerms(false);
}

void SignUpScreen::setAgreedToTerms(bool agreed) {
  agreedToTerms_ = agreed;
  // Agreed gives a white checked box on the primary colour; not agreed gives a grey empty box on
  // white.
  consent_->setIcon(appIcon(agreed ? AppIcon::checkBox : AppIcon::checkBoxBlank,
                            agreed ? QColor(Qt::white) : QColor(0x70, 0x70, 0x70), 24));
  consent_->setStyleSheet(agreed ? kOnLook.arg(AppStyle::cssColor(AppColors::primary)) : kOffLook);
  // Not agreed yet: "다음" keeps the grey look and does nothing.
  next_->setStyleSheet(agreed ? QString()
                              : QStringLiteral("QPushButton { background: #E8E8E8; color: #707070;"
                                               " border: none; }"));
  // Mirrors the state on the button as a dynamic property that other code can read without
  // reaching the screen.
  next_->setProperty("agreed", agreed);
}

void SignUpScreen::signCancelDialog() {
  // Leaves one screen, popping only this terms screen.
  showSignCancelDialog(navigator(), {QStringLiteral("가입을 취소하시겠습니까?")}, 1);
}
