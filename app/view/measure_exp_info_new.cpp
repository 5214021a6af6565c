/*
 * Creation-mode editor: it starts from default manual labels, resets the view model's event list
 * after the first frame, and has a reset action that clears the title, labels and view-model state
 * after confirmation. Saving needs a non-empty title, stores the event list, then posts the
 * experiment as a coroutine with the save button disabled. When the answer comes, this screen and
 * a selection screen directly beneath it are popped if still on top, and a failure shows a notice.
 */
#include "view/measure_exp_info_new.h"

#include <QLineEdit>
#include <QPushButton>

#include "view/measure_exp_select.h"
#include "view/widgets/app_button.h"
#include "view/widgets/dialogs.h"
#include "view/widgets/text.h"

namespace {
// Entry 0 is the locked no-event label, entry 1 one editable default entry.
const QStringList kDefaultLabels{QStringLiteral("이벤트 없음"),
                                 ExpInfoViewModel::kDefaultPresetText};
}

SetExpInfoNewScreen::SetExpInfoNewScreen(Navigator& nav, QWidget* parent)
    : ExpInfoEditorScreen(nav, Mode::create, parent) {
  setObjectName(QStringLiteral("SetExpInfoNewScreen"));
  if (auto* reset = findChild<QPushButton*>(QStringLiteral("resetButton"))) {
    connect(reset, &QPushButton::clicked, this, &SetExpInfoNewScreen::onResetPressed);
  }
  setLabelTexts(kDefaultLabels);
  QPointer<ExpInfoViewModel> exp(expInfoViewModel_);
  // A QPointer copy is captured because the callback runs after this constructor and the view
  // model may be gone by then.
  nav.addPostFrameCallback([exp]() {
    if (exp) exp->resetEventList();
  });
}

void SetExpInfoNewScreen::onSavePressed() {
  // One creation at a time: the first answer closes the screens.
  if (saving_ || !expInfoViewModel_) return;
  Navigator& nav = navigator();
  const QString title = titleController_->text();
  if (title.isEmpty()) {
    nav.closeAllNotices();
    nav.showNotice(QStringLiteral("입력 오류"), QStringLiteral("실험 이름을 입력해주세요."), 5);
    return;
  }
  nav.closeAllNotices();
  // The event list is stored before the request, so it stays set even when creation fails.
  expInfoViewModel_->setSelectedEventList(generateDataMap());
  saving_ = true;
  save_->setEnabled(false);
  _createExperiment(title);
}

QCoro::Task<> SetExpInfoNewScreen::_createExperiment(QString title) {
  // After the co_await the screen, the navigator or the view model may have been destroyed; each
  // is used afterwards only through its QPointer check.
  QPointer<SetExpInfoNewScreen> self(this);
  QPointer<Navigator> nav(&navigator());
  QPointer<ExpInfoViewModel> exp(expInfoViewModel_);
  const bool created = co_await exp->postExp(title);
  if (created && exp) exp->rememberPresetTimes();
  if (self) {
    saving_ = false;
    save_->setEnabled(true);
  }
  if (!nav) co_return;
  // This screen and the selection screen close, unless the user has left them meanwhile.
  if (self && nav->top() == self) {
    nav->pop();
    // The selection screen is popped only when it is the next screen; any other screen stays.
    if (qobject_cast<ExperimentInfoSelectScreen*>(nav->top())) nav->pop();
  }
  if (!created) {
    nav->showNotice(QStringLiteral("실험 생성 실패"),
                    exp ? exp->postExpFailure() : QStringLiteral("서버의 응답이 없습니다."), 5);
  }
}

void SetExpInfoNewScreen::onCancelPressed() {
  Navigator& nav = navigator();
  nav.back();
  nav.closeAllNotices();
}

void SetExpInfoNewScreen::onResetPressed() {
  Navigator& nav = navigator();
  auto* body = new WordWrapLabel(QStringLiteral("실험 이름과 이벤트 기록을 초기화합니다."));
  AppButton* cancel = dialogButton(QStringLiteral("취소"), false);
  AppButton* confirm = dialogButton(QStringLiteral("확인"), true);
  QWidget* dialog =
      generalDialog(QStringLiteral("실험 정보 초기화"), {body}, {cancel, confirm}, 500);
  connect(cancel, &QPushButton::clicked, dialog, [&nav, dialog]() { nav.closeDialog(dialog); });
  connect(confirm, &QPushButton::clicked, this, [this, &nav, dialog]() {
    if (expInfoViewModel_) expInfoViewModel_->resetToDefault();
    setLabelTexts(kDefaultLabels);
    titleController_->clear();
    nav.closeDialog(dialog);
  });
  nav.showDialog(dialog);
}
