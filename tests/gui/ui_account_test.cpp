// Sign-up and sign-out against the project's research server on 127.0.0.1.

#include <gtest/gtest.h>

#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>

#include "core/virtual_scheduler.h"
#include "support/server_fixture.h"
#include "ui_helpers.h"
#include "view/sign_in.h"
#include "view/sign_up_complete.h"
#include "view/sign_up_info.h"
#include "view/sign_up_terms.h"
#include "view/tab_settings.h"
#include "viewModel/tab_data_list_viewmodel.h"

using testsupport::spinUntil;

namespace {

// Each test starts on the sign-in screen, in a 400 by 800 navigator driven by a virtual scheduler,
// against the fixture's server.
class Account : public ServerTest {
 protected:
  void SetUp() override {
    ServerTest::SetUp();
    nav_ = std::make_unique<Navigator>(scheduler_, ControllerRegistry::instance());
    nav_->resize(400, 800);
    nav_->show();
    nav_->push<SignInScreen>();
  }
  void TearDown() override {
    // The navigator goes first and pending events are settled before the server fixture tears
    // down, so no screen is still around at that point.
    nav_.reset();
    uitest::settle();
    ServerTest::TearDown();
  }

  // Walks from sign-in to the details form and checks the consent gate on the way. Next is ignored
  // without consent, a second tick withdraws it, and a third gives it again. Returns null when the
  // terms screen or the form does not appear.
  SignUpInfoScreen* openDetails() {
    qobject_cast<SignInScreen*>(nav_->top())->_openSignUp();
    auto* terms = qobject_cast<SignUpScreen*>(nav_->top());
    if (!terms) return nullptr;
    uitest::click(terms->nextButton());
    EXPECT_EQ(nav_->top(), terms) << "\"다음\" does nothing before the consent";
    uitest::click(terms->consentButton());
    uitest::click(terms->consentButton());
    EXPECT_FALSE(terms->agreedToTerms()) << "ticking twice takes the consent back";
    uitest::click(terms->consentButton());
    uitest::click(terms->nextButton());
    return qobject_cast<SignUpInfoScreen*>(nav_->top());
  }

  void fill(SignUpInfoScreen* s, const QString& userid, const QString& email) {
    s->field(SignUpInfoScreen::userId)->setText(userid);
    s->field(SignUpInfoScreen::password)->setText(QStringLiteral("long-enough-1"));
    s->field(SignUpInfoScreen::passwordConfirm)->setText(QStringLiteral("long-enough-1"));
    s->field(SignUpInfoScreen::userName)->setText(QStringLiteral("이연구"));
    s->field(SignUpInfoScreen::email)->setText(email);
    s->categoryField()->setCurrentIndex(1);
    s->field(SignUpInfoScreen::organizationName)->setText(QStringLiteral("한빛대학교"));
    s->field(SignUpInfoScreen::department)->setText(QStringLiteral("생체공학과"));
  }

  VirtualScheduler scheduler_;
  std::unique_ptr<Navigator> nav_;
};

TEST_F(Account, SignUpValidatesRefusesWithTheServersMessageAndCompletes) {
  SignUpInfoScreen* details = openDetails();
  ASSERT_NE(details, nullptr);

  // An empty form fails, with one message for each required field.
  ASSERT_FALSE(details->validate());
  using F = SignUpInfoScreen::Field;
  EXPECT_EQ(details->fieldError(F::userId), QStringLiteral("아이디를 입력하세요"));
  EXPECT_EQ(details->fieldError(F::password), QStringLiteral("비밀번호를 입력하세요"));
  EXPECT_EQ(details->fieldError(F::passwordConfirm), QString()) << "equal to the empty password";
  for (F f : {F::userName, F::email, F::organizationName, F::department}) {
    EXPECT_EQ(details->fieldError(f), QStringLiteral("내용을 입력하세요"));
  }
  fill(details, QStringLiteral("lee"), QStringLiteral("lee@lab.example"));
  // Only the confirmation differs now, so that field alone must carry the mismatch message.
  details->field(F::passwordConfirm)->setText(QStringLiteral("other"));
  EXPECT_FALSE(details->validate());
  EXPECT_EQ(details->fieldError(F::passwordConfirm), QStringLiteral("비밀번호가 다릅니다."));
  details->field(F::passwordConfirm)->setText(QStringLiteral("long-enough-1"));
  ASSERT_TRUE(details->validate());

  // The e-mail is taken: the server's message, without brackets; the form keeps its texts.
  details->field(F::email)->setText(QStringLiteral("kim@lab.example"));
  // The reply comes asynchronously, so the test spins until the notice shows or gives up.
  uitest::click(uitest::findButton(details, QStringLiteral("가입하기")));
  ASSERT_TRUE(spinUntil([&] { return nav_->isNoticeShowing(); }));
  EXPECT_EQ(nav_->currentNoticeTitle(), QStringLiteral("회원가입 오류"));
  EXPECT_EQ(nav_->currentNoticeText(),
            QStringLiteral("이미 이 이메일 주소로 등록된 사용자가 있습니다."));
  EXPECT_EQ(details->field(F::userId)->text(), QStringLiteral("lee"));

  // A refusal naming other fields shows the message the server wrote first.
  server_->addFault(
      {fakeserver::Fault::Status, QStringLiteral("/user/signup/"), 1, 400,
       QByteArray(
           R"({"username":["이름이 너무 깁니다."],"userid":["이미 사용 중인 아이디입니다."]})"),
       std::chrono::milliseconds(0)});
  // The queued 400 answers the sign-up path. The e-mail goes back to lee's address, so the refusal
  // comes from the injected fault and not from the taken address.
  details->field(F::email)->setText(QStringLiteral("lee@lab.example"));
  // Called directly, not through the button. The wait compares notice texts because the earlier
  // refusal's notice may still be showing.
  details->_signUp();
  ASSERT_TRUE(spinUntil([&] {
    return nav_->currentNoticeText() == QStringLiteral("이름이 너무 깁니다.");
  })) << nav_->currentNoticeText().toStdString();

  // The injected fault is no longer applied, so the same form now signs up and the navigator moves
  // to the completion screen.
  uitest::click(uitest::findButton(details, QStringLiteral("가입하기")));
  ASSERT_TRUE(spinUntil([&] { return qobject_cast<SignUpCompleteScreen*>(nav_->top()); }));
  auto* done = qobject_cast<SignUpCompleteScreen*>(nav_->top());
  // The completion text quotes the e-mail address and breaks the line after the first part.
  EXPECT_NE(uitest::findLabel(done, QStringLiteral("\"lee@lab.example\"로 전송한\n인증메일을 통해 "
                                                   "가입을 완료하세요.")),
            nullptr);
  // Confirms the account exists on the server, not only that the screen changed.
  EXPECT_TRUE(server_->hasAccount(QStringLiteral("lee")));
  uitest::click(uitest::findButton(done, QStringLiteral("로그인 화면으로")));
  uitest::settle();
  EXPECT_NE(qobject_cast<SignInScreen*>(nav_->top()), nullptr);
}

TEST_F(Account, CancellingTheSignUpReturnsToSignIn) {
  SignUpInfoScreen* details = openDetails();
  ASSERT_NE(details, nullptr);
  details->field(SignUpInfoScreen::userId)->setText(QStringLiteral("lee"));
  // Opens the cancel confirmation. 남아있기 must keep the form open with its text.
  details->signCancelDialog();
  QWidget* dialog = nav_->topDialog();
  ASSERT_NE(uitest::findLabel(dialog, QStringLiteral("입력한 내용은 저장되지 않습니다.")), nullptr);
  uitest::click(uitest::findButton(dialog, QStringLiteral("남아있기")));
  EXPECT_EQ(nav_->top(), details);
  EXPECT_EQ(details->field(SignUpInfoScreen::userId)->text(), QStringLiteral("lee"));

  details->signCancelDialog();
  // 끝내기 discards the form and returns to sign-in, leaving one screen on the navigator.
  uitest::click(uitest::findButton(nav_->topDialog(), QStringLiteral("끝내기")));
  uitest::settle();
  EXPECT_NE(qobject_cast<SignInScreen*>(nav_->top()), nullptr);
  EXPECT_EQ(nav_->depth(), 1);
}

TEST_F(Account, SignOutReturnsToSignInAndARestartStaysSignedOut) {
  // The settings screen is pushed on top of sign-in after the fixture signs in.
  signIn();
  auto* settings = nav_->push<SettingsScreen>();
  ASSERT_NE(settings, nullptr);
  QWidget* cell = uitest::findLabel(settings, QStringLiteral("로그아웃"));
  ASSERT_NE(cell, nullptr);

  // Refused while an upload runs.
  auto* list = ControllerRegistry::instance().put(std::make_unique<DataListViewModel>());
  // While this upload runs, the sign-out below must be refused and the user stays signed in.
  ASSERT_TRUE(list->beginUpload(1));
  showSignOutDialog(*nav_);
  uitest::click(uitest::findButton(nav_->topDialog(), QStringLiteral("확인")));
  EXPECT_EQ(nav_->currentNoticeTitle(), QStringLiteral("로그아웃 불가"));
  EXPECT_TRUE(users_->isLoggedin());
  // Ending the upload lets the second attempt through.
  list->uploadComplete();

  showSignOutDialog(*nav_);
  uitest::click(uitest::findButton(nav_->topDialog(), QStringLiteral("확인")));
  uitest::settle();
  EXPECT_NE(qobject_cast<SignInScreen*>(nav_->top()), nullptr);
  EXPECT_EQ(nav_->depth(), 1);
  EXPECT_FALSE(users_->isLoggedin());
  // The stored tokens are cleared asynchronously, so the test waits until both are empty.
  ASSERT_TRUE(spinUntil([&] { return storedAccess().isEmpty() && storedRefresh().isEmpty(); }));

  // A new start checks the (empty) key store and stays signed out.
  UserViewModel restarted;
  restarted.onInit();
  // The check is waited on before the result is read, so the answer reflects the empty store.
  testsupport::wait(checkTokenValidity(&restarted));
  EXPECT_FALSE(restarted.isLoggedin());
}

}  // namespace
