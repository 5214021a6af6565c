/*
 * Builds the sign-in screen, which first shows two buttons and swaps them for an ID and password
 * form on request. Skipping clears the user and pushes the Bluetooth search screen. Logging in
 * awaits the user view model, then either pushes that same screen or shows a notice with text from
 * loginErrorMessage. The view model is registered while the navigator creates the screen, so it
 * belongs to this route. The logo box is resized from the window's size on each resize.
 */
#include "view/sign_in.h"

#include <QAction>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QScrollArea>
#include <QVBoxLayout>

#include <exception>

#include "style.h"
#include "view/bluetooth_start.h"
#include "view/sign_up_terms.h"
#include "view/widgets/app_button.h"
#include "view/widgets/icons.h"
#include "view/widgets/page.h"
#include "view/widgets/text.h"
#include "viewModel/user_viewmodel.h"

namespace {

QLineEdit* inputField(const QString& hint, AppIcon icon) {
  auto* field = new QLineEdit;
  field->setPlaceholderText(hint);
  // The icon sits inside the field, before the text.
  field->addAction(appIcon(icon, QColor(0x70, 0x70, 0x70)), QLineEdit::LeadingPosition);
  field->setMinimumHeight(AppStyle::fieldMinHeight);
  return field;
}

// borderStyle, when given, is appended after the button's current stylesheet as a further
// QPushButton rule.
AppButton* signInButton(const QString& text, ButtonKind kind, const QString& borderStyle = {}) {
  auto* b = new AppButton(text, kind);
  b->setFixedButtonHeight(60);
  if (!borderStyle.isEmpty()) {
    b->setStyleSheet(b->styleSheet() + QStringLiteral("QPushButton { %1 }").arg(borderStyle));
  }
  return b;
}

}  // namespace

// Matching is by substring, checked in order: network, then fail, then email. Anything else, the
// empty string included, gets the general message. "Exception: fail", which _login sets itself,
// maps to the ID and password message.
QString SignInScreen::loginErrorMessage(const QString& e) {
  if (e.contains(QStringLiteral("Exception: network"))) {
    return QStringLiteral(
        "네트워크 연결이 원활하지 않습니다.\n데이터 또는 "
        "Wi-Fi 연결을 확인해 주세요.");
  }
  if (e.contains(QStringLiteral("Exception: fail"))) {
    return QStringLiteral("아이디 혹은 패스워드를 확인해주세요.");
  }
  if (e.contains(QStringLiteral("Exception: email"))) {
    return QStringLiteral("이메일 인증이 필요합니다.");
  }
  return QStringLiteral("예상치 못한 오류가 발생했습니다.\n잠시 후 다시 시도해주세요.");
}

SignInScreen::SignInScreen(Navigator& nav, QWidget* parent)
    : Screen(nav, parent), userViewModel_(nav.registry().put(std::make_unique<UserViewModel>())) {
  setObjectName(QStringLiteral("SignInScreen"));
  QVBoxLayout* col = screenColumn(this);

  auto* content = new QWidget;
  auto* box = new QVBoxLayout(content);
  box->setContentsMargins(28, 10, 28, 24);
  box->setSpacing(12);
  box->addStretch(1);

  logoBox_ = new QWidget;
  auto* logoLayout = new QVBoxLayout(logoBox_);
  logoLayout->setContentsMargins(0, 0, 0, 0);
  logo_ = new QLabel;
  logo_->setObjectName(QStringLiteral("logo"));
  logo_->setAlignment(Qt::AlignCenter);
  logoLayout->addWidget(logo_);
  box->addWidget(logoBox_, 0, Qt::AlignHCenter);

  startButtons_ = new QWidget;
  auto* startBox = new QVBoxLayout(startButtons_);
  startBox->setContentsMargins(0, 0, 0, 0);
  startBox->setSpacing(12);
  AppButton* showForm = signInButton(QStringLiteral("로그인하기"), ButtonKind::filled);
  AppButton* skip = signInButton(QStringLiteral("건너뛰기"), ButtonKind::outlined,
                                 QStringLiteral("border: 1px solid #24306B;"));
  startBox->addWidget(showForm);
  startBox->addWidget(skip);
  box->addWidget(startButtons_);
  connect(showForm, &QPushButton::clicked, this, [this]() { setShowLoginForm(true); });
  connect(skip, &QPushButton::clicked, this, [this]() { _skipLogin(); });

  form_ = new QWidget;
  auto* formBox = new QVBoxLayout(form_);
  formBox->setContentsMargins(0, 0, 0, 0);
  formBox->setSpacing(12);
  idController_ = inputField(QStringLiteral("아이디"), AppIcon::person);
  idController_->setObjectName(QStringLiteral("idField"));
  passwordController_ = inputField(QStringLiteral("비밀번호"), AppIcon::lock);
  passwordController_->setObjectName(QStringLiteral("passwordField"));
  passwordController_->setEchoMode(QLineEdit::Password);
  // The mask character is chosen by code point through the stylesheet.
  passwordController_->setStyleSheet(QStringLiteral("lineedit-password-character: 8226;"));
  AppButton* login = signInButton(QStringLiteral("로그인"), ButtonKind::filled);
  AppButton* cancel = signInButton(QStringLiteral("취소"), ButtonKind::outlined,
                                   QStringLiteral("border: 1px solid #9e9e9e;"));
  formBox->addWidget(idController_);
  formBox->addWidget(passwordController_);
  formBox->addWidget(login);
  formBox->addWidget(cancel);
  box->addWidget(form_);
  // The form starts hidden, and setShowLoginForm swaps it with the start buttons.
  form_->hide();
  connect(login, &QPushButton::clicked, this, [this]() { _login(); });
  // Enter in the password field logs in the same way as the button.
  connect(passwordController_, &QLineEdit::returnPressed, this, [this]() { _login(); });
  connect(cancel, &QPushButton::clicked, this, [this]() { _cancelLogin(); });

  auto* signUp =
      new QLabel(QStringLiteral("아직 회원이 아니신가요?&nbsp;&nbsp;&nbsp;<span style=\"color:%1; "
                                "font-weight:600;\">회원가입 하기</span>")
                     .arg(AppStyle::cssColor(AppColors::primary)));
  signUp->setObjectName(QStringLiteral("signUpLink"));
  signUp->setTextFormat(Qt::RichText);
  signUp->setAlignment(Qt::AlignCenter);
  signUp->setContentsMargins(0, 8, 0, 0);
  onTap(signUp, [this]() { _openSignUp(); });
  box->addWidget(signUp);
  box->addStretch(1);

  col->addWidget(makeScrollPage(content), 1);
}

void SignInScreen::resizeEvent(QResizeEvent* event) {
  Screen::resizeEvent(event);
  // 65 % of the window's width by 48 % of its height; the picture follows the
  // box's width.
  const QWidget* window = this->window();
  const int w = static_cast<int>(window->width() * 0.65);
  const int h = static_cast<int>(window->height() * 0.48);
  logoBox_->setFixedSize(w, h);
  // The image is reloaded from resources on every resize; if it fails to load, the label keeps its
  // previous picture.
  const QPixmap pm(QStringLiteral(":/images/logoVertical.png"));
  if (!pm.isNull()) {
    const qreal dpr = devicePixelRatioF();
    // The picture is scaled in device pixels and then tagged with the ratio. It is fitted to the
    // width first, and to the height only if that comes out too tall. For a 260 by 384 box at
    // ratio 2 it aims for 520 wide, and a result over 768 high is redone at 768 high.
    QPixmap scaled = pm.scaledToWidth(static_cast<int>(w * dpr), Qt::SmoothTransformation);
    if (scaled.height() > h * dpr)
      scaled = pm.scaledToHeight(static_cast<int>(h * dpr), Qt::SmoothTransformation);
    scaled.setDevicePixelRatio(dpr);
    logo_->setPixmap(scaled);
  }
}

void SignInScreen::setShowLoginForm(bool show) {
  showLoginForm_ = show;
  startButtons_->setVisible(!show);
  form_->setVisible(show);
  // Focus moves to the ID field only when the form opens.
  if (show) idController_->setFocus();
}

void SignInScreen::_cancelLogin() {
  setShowLoginForm(false);
  // Cancel also clears both fields, so the form reopens empty.
  idController_->clear();
  passwordController_->clear();
}

void SignInScreen::_skipLogin() {
  userViewModel_->clearUser();
  navigator().push<BlueToothSearchScreen>();
}

void SignInScreen::_openSignUp() {
  Navigator& nav = navigator();
  // Notices on screen or still queued are dropped before the sign-up screen is pushed.
  if (nav.isNoticeShowing() || nav.queuedNoticeCount() > 0) nav.closeAllNotices();
  nav.push<SignUpScreen>();
}

// The fields are read and notices cleared before the first suspension. The screen and the model
// may be deleted while getUser runs, so both are held in QPointers.
QCoro::Task<> SignInScreen::_login() {
  const QString id = idController_->text();
  const QString password = passwordController_->text();
  Navigator* nav = &navigator();
  if (nav->isNoticeShowing() || nav->queuedNoticeCount() > 0) nav->closeAllNotices();
  QPointer<SignInScreen> self(this);
  QPointer<UserViewModel> user(userViewModel_);
  QString error;
  try {
    co_await user->getUser(id, password);
    // A normal return with an empty user list, or a model deleted meanwhile, is treated as
    // "Exception: fail"; a thrown exception's text becomes the error instead.
    if (!user || user->userList().isEmpty()) error = QStringLiteral("Exception: fail");
  } catch (const std::exception& e) {
    error = QString::fromUtf8(e.what());
  }
  // If the screen was deleted during the wait, nothing more happens: no signal, no push and no
  // notice.
  if (!self) co_return;
  if (error.isEmpty()) {
    // Emitted only on success, before the search screen is pushed.
    emit user->changed();
    nav->push<BlueToothSearchScreen>();
  } else {
    // The notice stays for 5 seconds and replaces no earlier text, since notices were closed
    // before the request.
    nav->showNotice(QStringLiteral("로그인 오류"), loginErrorMessage(error), 5);
  }
}
