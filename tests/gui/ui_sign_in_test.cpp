// Signing in through the screens against the local research server (real HTTP on 127.0.0.1).

#include <gtest/gtest.h>

#include <QLineEdit>
#include <QTemporaryDir>

#include <QCoro/QCoroTask>

#include "bluetooth/sensor_central.h"
#include "bluetooth/simulated_sensor.h"
#include "core/server_settings.h"
#include "core/virtual_scheduler.h"
#include "service/token_service.h"
#include "support/fake_research_server.h"
#include "ui_helpers.h"
#include "view/bluetooth_start.h"
#include "view/contents_frame.h"
#include "view/my_app.h"
#include "view/sign_in.h"
#include "viewModel/user_viewmodel.h"

namespace {

// Fixture for driving the sign-in screens. Each test gets a private data folder and an in-memory
// token store. The fake server gets one confirmed and one unconfirmed account, and a simulated
// sensor runs on a virtual clock. The window is built only by startApp, so a test can store tokens
// before the home screen first looks for them.
class SignInFlow : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(data.isValid());
    // qputenv changes the environment of the whole test process, so the temporary folder is seen
    // by everything created after this line.
    qputenv("SENVIX_DATA_DIR", data.path().toUtf8());
    tokenService::useMemoryStore();
    server.addAccount(QStringLiteral("researcher"), QStringLiteral("right-pw"),
                      QStringLiteral("r@example.org"));
    server.addAccount(QStringLiteral("newbie"), QStringLiteral("pw"),
                      QStringLiteral("n@example.org"), false);
    // The server is started before its baseUrl is handed to the settings, and an ASSERT failure
    // here ends SetUp before any screen is built.
    ASSERT_TRUE(server.start());
    serverSettings::setCommandLineServerUrl(server.baseUrl());
    // The fixture owns this raw pointer; TearDown unregisters it as the default central before
    // deleting it, so the registration never outlives the object.
    sensor = new SimulatedSensor(scheduler);
    setDefaultSensorCentral(sensor);
    // waitFor blocks until the coroutine ends, so every test begins with an empty token store
    // rather than whatever an earlier test saved.
    QCoro::waitFor(tokenService::clearTokens());
  }
  void startApp() {
    window = std::make_unique<QWidget>();
    window->resize(400, 800);
    // The root screen is given the fixture's VirtualScheduler, which is why the notice timeout
    // later follows scheduler.advance instead of wall-clock time.
    app = attachRootScreen(window.get(), &scheduler);
    window->show();
    nav = &app->navigator();
    // Expects MyHomePage on top right after start; qobject_cast yields null for any other screen,
    // and the call through it would then crash.
    signIn = qobject_cast<MyHomePage*>(nav->top())->signInScreen();
  }
  void TearDown() override {
    // Destroying the window first and letting events settle before clearing the registry lets the
    // screens go away while their controllers still exist; the sensor is unregistered before it is
    // deleted.
    window.reset();
    uitest::settle();
    ControllerRegistry::instance().clear();
    setDefaultSensorCentral(nullptr);
    delete sensor;
    serverSettings::setCommandLineServerUrl(QString());
  }
  // Builds the app on first use, reveals the form only when it is hidden, then fills both fields
  // and presses the submit button, so it works from either form state.
  void login(const QString& id, const QString& password) {
    if (!window) startApp();
    if (!signIn->showLoginForm()) {
      uitest::click(uitest::findButton(signIn, QStringLiteral("로그인하기")));
    }
    signIn->idField()->setText(id);
    signIn->passwordField()->setText(password);
    uitest::click(uitest::findButton(signIn, QStringLiteral("로그인")));
  }

  QTemporaryDir data;
  fakeserver::FakeResearchServer server;
  VirtualScheduler scheduler;
  // nav, app and signIn below are non-owning pointers into the widget tree under window and become
  // invalid once window is reset.
  SimulatedSensor* sensor = nullptr;
  std::unique_ptr<QWidget> window;
  MyApp* app = nullptr;
  Navigator* nav = nullptr;
  SignInScreen* signIn = nullptr;
};

TEST_F(SignInFlow, SignedInUserGetsThreeTabs) {
  login(QStringLiteral("researcher"), QStringLiteral("right-pw"));
  // qWaitFor keeps the event loop running while it polls for up to 5000 ms, which the real HTTP
  // exchange needs in order to complete.
  ASSERT_TRUE(
      QTest::qWaitFor([&]() { return qobject_cast<BlueToothSearchScreen*>(nav->top()); }, 5000));
  auto* user = ControllerRegistry::instance().find<UserViewModel>();
  ASSERT_NE(user, nullptr);
  EXPECT_EQ(user->userList().size(), 1);
  // The form keeps its texts on the sign-in screen below.
  EXPECT_EQ(signIn->idField()->text(), QStringLiteral("researcher"));

  // The contents frame is pushed directly rather than reached through the screens, so only its tab
  // set and default tab are checked.
  auto* frame = nav->push<ContentsFrameScreen>();
  ASSERT_NE(frame, nullptr);
  EXPECT_EQ(frame->tabLabels(), (QStringList{QStringLiteral("저장된 데이터"),
                                             QStringLiteral("측정"), QStringLiteral("설정")}));
  // Of the three tabs, index 1 is the middle one, and the next line confirms it holds the measure
  // screen.
  EXPECT_EQ(frame->selectedTabIndex(), 1);
  EXPECT_EQ(frame->currentTabScreen()->objectName(), QStringLiteral("MeasureScreen"));
}

// Each case must show the same-titled notice, keep the form open with the typed id, and push
// nothing (depth stays 1). Empty fields get the same message as a wrong password. The unconfirmed
// account gets its own message.
TEST_F(SignInFlow, FailuresShowTheirNoticeAndKeepTheForm) {
  const struct {
    QString id, password, message;
  } cases[] = {
      {QStringLiteral("researcher"), QStringLiteral("wrong"),
       QStringLiteral("아이디 혹은 패스워드를 확인해주세요.")},
      {QString(), QString(), QStringLiteral("아이디 혹은 패스워드를 확인해주세요.")},
      {QStringLiteral("newbie"), QStringLiteral("pw"), QStringLiteral("이메일 인증이 필요합니다.")},
  };
  startApp();
  for (const auto& c : cases) {
    nav->closeAllNotices();
    // Notices are closed and the login is cancelled before every case, so each login starts from
    // the same screen state and the notice waited for is this case's own.
    signIn->_cancelLogin();
    login(c.id, c.password);
    ASSERT_TRUE(QTest::qWaitFor([&]() { return nav->isNoticeShowing(); }, 5000))
        << c.id.toStdString();
    EXPECT_EQ(nav->currentNoticeTitle(), QStringLiteral("로그인 오류"));
    EXPECT_EQ(nav->currentNoticeText(), c.message) << c.id.toStdString();
    EXPECT_TRUE(signIn->showLoginForm());
    EXPECT_EQ(signIn->idField()->text(), c.id);
    EXPECT_EQ(nav->depth(), 1);
  }
  // The notice lasts five seconds.
  scheduler.advance(std::chrono::milliseconds(4999));
  // The notice from the last case is still open. At 4999 ms it remains, and the single extra
  // millisecond reaching 5000 closes it, pinning the boundary exactly.
  EXPECT_TRUE(nav->isNoticeShowing());
  scheduler.advance(std::chrono::milliseconds(1));
  EXPECT_FALSE(nav->isNoticeShowing());

  // Server gone: the two-line network message.
  server.stop();
  // With the server stopped the request cannot connect, and the longer 10000 ms wait allows for
  // the connection failure to surface.
  login(QStringLiteral("researcher"), QStringLiteral("right-pw"));
  ASSERT_TRUE(QTest::qWaitFor([&]() { return nav->isNoticeShowing(); }, 10000));
  EXPECT_EQ(nav->currentNoticeText(),
            QStringLiteral(
                "네트워크 연결이 원활하지 않습니다.\n데이터 또는 Wi-Fi 연결을 확인해 주세요."));
}

TEST_F(SignInFlow, HomeGateChecksStoredTokensInTheBackground) {
  // No stored tokens: no request, the sign-in screen.
  startApp();
  // Gives any background check 200 ms; an empty request list then shows that nothing was sent when
  // no tokens are stored.
  QTest::qWait(200);
  EXPECT_TRUE(server.requests().isEmpty());
  EXPECT_EQ(nav->top()->objectName(), QStringLiteral("MyHomePage"));
  // Each phase resets the window and settles, so the next startApp builds a fresh app that reads
  // the stored tokens again.
  window.reset();
  uitest::settle();

  // Valid tokens: still the sign-in screen; the user is signed in once the check is done.
  const auto tokens = server.issueTokens(QStringLiteral("researcher"));
  // Tokens are saved before startApp so the new app's start-up check finds them.
  QCoro::waitFor(tokenService::saveTokens(tokens.first, tokens.second));
  startApp();
  auto* user = ControllerRegistry::instance().find<UserViewModel>();
  ASSERT_NE(user, nullptr);
  // The user appears in the view model while the top screen stays MyHomePage: the check signs in
  // without navigating.
  EXPECT_TRUE(QTest::qWaitFor([&]() { return !user->userList().isEmpty(); }, 5000));
  EXPECT_EQ(nav->top()->objectName(), QStringLiteral("MyHomePage"));
  window.reset();
  uitest::settle();

  // Expired login whose refresh is refused: the dialog, then a new sign-in screen alone.
  server.expireAccessTokens();
  // Both the access check and the refresh now fail, the only path here that ends in the expiry
  // dialog.
  server.revokeRefreshTokens();
  startApp();
  ASSERT_TRUE(QTest::qWaitFor([&]() { return nav->dialogCount() == 1; }, 5000));
  EXPECT_EQ(nav->topDialog()->property("dialogTitle").toString(), QStringLiteral("로그인 만료"));
  EXPECT_NE(uitest::findLabel(nav->topDialog(),
                              QStringLiteral("로그인이 만료되었습니다.다시 로그인 해주세요.")),
            nullptr);
  // Confirming the dialog leaves exactly one screen, the sign-in screen, and no dialog open.
  uitest::click(uitest::findButton(nav->topDialog(), QStringLiteral("확인")));
  uitest::settle();
  EXPECT_EQ(nav->depth(), 1);
  EXPECT_EQ(nav->top()->objectName(), QStringLiteral("SignInScreen"));
  EXPECT_EQ(nav->dialogCount(), 0);
}

TEST_F(SignInFlow, SkipDropsASignedInUser) {
  login(QStringLiteral("researcher"), QStringLiteral("right-pw"));
  ASSERT_TRUE(
      QTest::qWaitFor([&]() { return qobject_cast<BlueToothSearchScreen*>(nav->top()); }, 5000));
  // Going back from the Bluetooth search screen returns to the home page with the user still
  // signed in, so the skip button is what has to drop that user.
  nav->back();
  ASSERT_EQ(nav->top()->objectName(), QStringLiteral("MyHomePage"));
  signIn->_cancelLogin();
  uitest::click(uitest::findButton(signIn, QStringLiteral("건너뛰기")));
  EXPECT_TRUE(ControllerRegistry::instance().find<UserViewModel>()->userList().isEmpty());
  auto* frame = nav->push<ContentsFrameScreen>();
  // Without a signed-in user the frame has only two tabs; the saved-data tab shown after sign-in
  // is gone.
  EXPECT_EQ(frame->tabLabels(), (QStringList{QStringLiteral("측정"), QStringLiteral("설정")}));
}

}  // namespace
