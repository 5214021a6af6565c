/*
 * Builds the last sign-up screen: a column painted in the primary colour with two white headings,
 * then the e-mail address in quote marks inside a white sentence, then one raised button. The
 * address is kept in email_ and read here only to build that sentence. Pressing the button swaps
 * this screen for a new SignInScreen through the navigator.
 */
#include "view/sign_up_complete.h"

#include <QLabel>
#include <QVBoxLayout>

#include "style.h"
#include "view/sign_in.h"
#include "view/widgets/app_button.h"
#include "view/widgets/text.h"

SignUpCompleteScreen::SignUpCompleteScreen(Navigator& nav, QString email, QWidget* parent)
    : Screen(nav, parent), email_(std::move(email)) {
  setObjectName(QStringLiteral("SignUpCompleteScreen"));
  setAutoFillBackground(true);
  // The Window colour is drawn only because auto-fill is switched on just above; without it the
  // screen would keep its default background.
  QPalette pal = palette();
  pal.setColor(QPalette::Window, AppColors::primary);
  setPalette(pal);
  auto* box = new QVBoxLayout(this);
  box->setContentsMargins(28, 80, 28, 32);
  box->setSpacing(10);
  box->addWidget(makeLabel(QStringLiteral("환영합니다"), 35, 600, Qt::white));
  box->addWidget(makeLabel(QStringLiteral("가입 신청이 완료되었습니다"), 18, 400, Qt::white));
  box->addSpacing(36);
  // The "\n" in the second literal puts the line break right after the quoted address.
  auto* mail = new WordWrapLabel(QStringLiteral("\"") + email_ +
                                 QStringLiteral("\"로 전송한\n인증메일을 통해 가입을 완료하세요."));
  mail->setObjectName(QStringLiteral("mailText"));
  QFont f = mail->font();
  f.setPixelSize(16);
  mail->setFont(f);
  QPalette textPal = mail->palette();
  textPal.setColor(QPalette::WindowText, Qt::white);
  mail->setPalette(textPal);
  box->addWidget(mail);
  box->addStretch(1);
  auto* back = new AppButton(QStringLiteral("로그인 화면으로"), ButtonKind::raised);
  box->addWidget(back);
  // Uses replace rather than push, so the sign-in screen takes this screen's place instead of
  // being stacked above it.
  connect(back, &QPushButton::clicked, this, [this]() { navigator().replace<SignInScreen>(); });
}
