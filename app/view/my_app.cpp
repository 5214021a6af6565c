/*
 * Builds the root widget that holds the single Navigator, whose first route is MyHomePage.
 * attachRootScreen places it in the host window, applies the theme, routes login expiry to a
 * dialog and installs WindowGuard. WindowGuard turns window close requests and back keys into
 * navigator calls until the navigator emits tearingDown. MyHomePage registers the UserViewModel,
 * embeds SignInScreen and checks the stored tokens one event-loop turn later.
 */
#include "view/my_app.h"

#include <QApplication>
#include <QCloseEvent>
#include <QKeyEvent>
#include <QPointer>
#include <QVBoxLayout>

#include "core/qt_scheduler.h"
#include "service/login_expiry.h"
#include "view/sign_in.h"
#include "view/theme.h"
#include "view/widgets/app_button.h"
#include "view/widgets/dialogs.h"
#include "view/widgets/text.h"
#include "viewModel/user_viewmodel.h"

namespace {

// The window's close button and the back key go through the navigator.
class WindowGuard : public QObject {
 public:
  WindowGuard(QWidget* window, Navigator* nav) : QObject(window), nav_(nav) {
    // Let go as soon as the navigator starts to go: events still pass through here while its
    // widgets are deleted, and a half-destroyed navigator is no Navigator any more.
    connect(nav, &Navigator::tearingDown, this, [this] { nav_ = nullptr; });
  }

 protected:
  bool eventFilter(QObject* obj, QEvent* event) override {
    if (!nav_) return false;
    // The guard is also installed on qApp and sees every object's events, so a close is checked
    // only when it targets the window itself.
    if (event->type() == QEvent::Close && obj == parent()) {
      if (!nav_->allowWindowClose()) {
        // Ignoring the event keeps the window open when the top screen refuses to pop.
        event->ignore();
        return true;
      }
    } else if (event->type() == QEvent::KeyPress) {
      auto* key = static_cast<QKeyEvent*>(event);
      // Alt+Left counts only with Alt alone; Alt+Shift+Left passes through.
      const bool backKey = key->key() == Qt::Key_Escape || key->key() == Qt::Key_Back ||
                           (key->key() == Qt::Key_Left && key->modifiers() == Qt::AltModifier);
      if (backKey) {
        // The key is consumed even when back() declines, so no widget sees a back key.
        nav_->back();
        return true;
      }
    }
    return false;
  }

 private:
  Navigator* nav_;
};

}  // namespace

// This constructor borrows the caller's scheduler, which must outlive MyApp.
MyApp::MyApp(Scheduler& scheduler, ControllerRegistry& registry, QWidget* parent)
    : QWidget(parent), navigator_(new Navigator(scheduler, registry, this)) {
  setObjectName(QStringLiteral("MyApp"));
  auto* box = new QVBoxLayout(this);
  box->setContentsMargins(0, 0, 0, 0);
  box->addWidget(navigator_);
  navigator_->push<MyHomePage>();
}

MyApp::MyApp(ControllerRegistry& registry, QWidget* parent)
    : QWidget(parent), ownScheduler_(std::make_unique<QtScheduler>()), navigator_(nullptr) {
  setObjectName(QStringLiteral("MyApp"));
  // The navigator is built in the body from ownScheduler_, which by then is already initialised.
  navigator_ = new Navigator(*ownScheduler_, registry, this);
  auto* box = new QVBoxLayout(this);
  box->setContentsMargins(0, 0, 0, 0);
  box->addWidget(navigator_);
  navigator_->push<MyHomePage>();
}

MyApp::~MyApp() {
  // The screens go before the clock they run on.
  delete navigator_;
  navigator_ = nullptr;
}

MyHomePage::MyHomePage(Navigator& nav, QWidget* parent)
    : Screen(nav, parent),
      userViewModel_(nav.registry().put(std::make_unique<UserViewModel>())),
      signIn_(nullptr) {
  setObjectName(QStringLiteral("MyHomePage"));
  auto* box = new QVBoxLayout(this);
  box->setContentsMargins(0, 0, 0, 0);
  signIn_ = new SignInScreen(nav, this);
  box->addWidget(signIn_);
  // After the first frame, like the state's first insertion.
  nav.addPostFrameCallback([self = QPointer<MyHomePage>(this)]() {
    if (self) self->checkTokenValidity();
  });
}

// The :: qualifier picks the free function rather than this member of the same name.
QCoro::Task<> MyHomePage::checkTokenValidity() {
  co_await ::checkTokenValidity(userViewModel_);
}

void showLoginExpiredDialog(Navigator& nav) {
  auto* text = new WordWrapLabel(QStringLiteral("로그인이 만료되었습니다.다시 로그인 해주세요."));
  QFont f = text->font();
  f.setPixelSize(16);
  text->setFont(f);
  text->setStyleSheet(QStringLiteral("color: #333333;"));
  text->setAlignment(Qt::AlignLeft);
  AppButton* ok = dialogButton(QStringLiteral("확인"), true);
  QWidget* dialog = generalDialog(QStringLiteral("로그인 만료"), {text}, {ok}, 250);
  // With &nav as the context, the connection ends if the navigator is destroyed.
  QObject::connect(ok, &QPushButton::clicked, &nav, [&nav]() { nav.replaceAll<SignInScreen>(); });
  nav.showDialog(dialog);
}

MyApp* attachRootScreen(QWidget* window, Scheduler* scheduler) {
  // The theme needs a QApplication, so under a plain QCoreApplication it is skipped.
  if (auto* app = qobject_cast<QApplication*>(QCoreApplication::instance())) applyAppTheme(*app);
  ControllerRegistry& registry = ControllerRegistry::instance();
  auto* root = scheduler ? new MyApp(*scheduler, registry, window) : new MyApp(registry, window);
  if (!window->layout()) {
    auto* box = new QVBoxLayout(window);
    box->setContentsMargins(0, 0, 0, 0);
  }
  window->layout()->addWidget(root);
  QPointer<Navigator> nav(&root->navigator());
  // The handler holds only a QPointer, so an expiry after the navigator is gone does nothing. It
  // is reset when root is destroyed.
  loginExpiry::setHandler([nav]() {
    if (nav) showLoginExpiredDialog(*nav);
  });
  QObject::connect(root, &QObject::destroyed, []() { loginExpiry::setHandler({}); });
  auto* guard = new WindowGuard(window, nav.data());
  window->installEventFilter(guard);
  // The app-wide filter also catches key presses sent to child widgets, which the window's own
  // filter would not see.
  qApp->installEventFilter(guard);
  return root;
}
