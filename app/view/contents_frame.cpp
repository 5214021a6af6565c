/*
 * Main frame shown after start: it registers the BLE controller and two view models in the
 * navigator's registry, then build() lays out the selected tab's screen above a bottom tab bar.
 * The tab set depends on sign-in: a non-empty user list gives saved data, measure and settings;
 * otherwise only measure and settings. selectedTabIndex_ indexes whichever set is current, and
 * build() keeps exactly one tab screen alive, swapping it only when the wanted object name
 * differs. Tab taps are refused while the sensor measures or a run is in progress, and a back
 * action opens the exit dialog, which stops a running measurement before closing the app.
 */
#include "view/contents_frame.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QToolButton>
#include <QVBoxLayout>

#include "bluetooth/ble_controller.h"
#include "measurement/measure_screen_state.h"
#include "style.h"
#include "view/tab_measure.h"
#include "view/tab_settings.h"
#include "view/widgets/app_button.h"
#include "view/widgets/dialogs.h"
#include "view/widgets/icons.h"
#include "view/widgets/page.h"
#include "view/widgets/text.h"
#include "viewModel/exp_info_viewmodel.h"
#include "viewModel/tab_data_list_viewmodel.h"
#include "viewModel/user_viewmodel.h"

namespace {

// Bottom strip of fixed 64 px height, painted white with a 1 px light grey line along its top
// edge.
class TabBar : public QWidget {
 public:
  TabBar() { setFixedHeight(64); }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.fillRect(rect(), Qt::white);
    p.setPen(QPen(QColor(0xDD, 0xDD, 0xDD), 1));
    p.drawLine(0, 0, width(), 0);
  }
};

}  // namespace

ContentsFrameScreen::ContentsFrameScreen(Navigator& nav, QWidget* parent) : Screen(nav, parent) {
  setObjectName(QStringLiteral("ContentsFrameScreen"));
  ControllerRegistry& registry = nav.registry();
  selectedTabIndex_ = 1;
  // Held through a QPointer, so onTabTapped sees null rather than a dangling pointer if the
  // registered controller is destroyed.
  bleController_ = registry.put(std::make_unique<BleController>());
  registry.put(std::make_unique<ExpInfoViewModel>());
  registry.put(std::make_unique<DataListViewModel>());
  // May be null; isSignedIn() is then false, the two-tab set is used and no user-list signal is
  // followed.
  userViewModel_ = registry.find<UserViewModel>();
  // First insertion: "측정" whatever the tab set.
  selectedTabIndex_ = isSignedIn() ? 1 : 0;

  column_ = screenColumn(this);
  if (userViewModel_) {
    // A user-list change can switch between the two- and three-tab sets; build() runs again with
    // selectedTabIndex_ unchanged.
    connect(userViewModel_, &UserViewModel::userListChanged, this, [this]() {
      // Same tab, other set: keep "측정"/"설정" where it was.
      const QList<Tab> before = tabSet();
      Q_UNUSED(before);
      build();
    });
  }
  build();
}

ContentsFrameScreen::~ContentsFrameScreen() = default;

// findChildren searches recursively, so every nested Screen of the current tab is disposed before
// the tab screen itself.
void ContentsFrameScreen::dispose() {
  if (current_) {
    for (Screen* s : current_->findChildren<Screen*>()) s->dispose();
    if (auto* s = qobject_cast<Screen*>(current_)) s->dispose();
  }
}

// Signed in means a user view model exists and its user list holds at least one entry.
bool ContentsFrameScreen::isSignedIn() const {
  return userViewModel_ && !userViewModel_->userList().isEmpty();
}

// The order here is the order of the tab bar and the meaning of selectedTabIndex_; tabLabels() and
// build() both walk it.
QList<ContentsFrameScreen::Tab> ContentsFrameScreen::tabSet() const {
  if (isSignedIn()) return {Tab::savedData, Tab::measure, Tab::settings};
  return {Tab::measure, Tab::settings};
}

QStringList ContentsFrameScreen::tabLabels() const {
  QStringList labels;
  for (Tab t : tabSet()) {
    switch (t) {
      case Tab::savedData:
        labels << QStringLiteral("저장된 데이터");
        break;
      case Tab::measure:
        labels << QStringLiteral("측정");
        break;
      case Tab::settings:
        labels << QStringLiteral("설정");
        break;
    }
  }
  return labels;
}

// Returns null when out of range. Buttons belong to the bar that the next build() deletes, so
// fetch them again after each rebuild.
QToolButton* ContentsFrameScreen::tabButton(int index) const {
  return index >= 0 && index < buttons_.size() ? buttons_[index] : nullptr;
}

void ContentsFrameScreen::build() {
  const QList<Tab> tabs = tabSet();
  const Tab selected = selectedTabIndex_ >= 0 && selectedTabIndex_ < tabs.size()
                           ? tabs[selectedTabIndex_]
                           : Tab::measure;  // any other index shows the measurement screen
  // These must match the objectName each tab screen gives itself (DataListScreen sets its own
  // below); otherwise the screen would be recreated on every build().
  const QString wanted = selected == Tab::savedData  ? QStringLiteral("DataListScreen")
                         : selected == Tab::settings ? QStringLiteral("SettingsScreen")
                                                     : QStringLiteral("MeasureScreen");
  // Only the selected tab's screen exists; switching away discards it.
  if (!current_ || current_->objectName() != wanted) {
    // The old screen is disposed and hidden at once but deleted only by the event loop, so nothing
    // still running on its stack is freed under it.
    if (current_) {
      for (Screen* s : current_->findChildren<Screen*>()) s->dispose();
      if (auto* s = qobject_cast<Screen*>(current_)) s->dispose();
      column_->removeWidget(current_);
      current_->hide();
      current_->deleteLater();
    }
    switch (selected) {
      case Tab::savedData:
        current_ = new DataListScreen(navigator());
        break;
      case Tab::settings:
        current_ = new SettingsScreen(navigator());
        break;
      case Tab::measure:
        current_ = new MeasureScreen(navigator());
        break;
    }
    // Index 0 puts the tab screen above the tab bar, and stretch 1 lets it take all the height the
    // bar leaves.
    column_->insertWidget(0, current_, 1);
  }

  // The bar is rebuilt on every call, even when the screen stayed, so colours and checks follow
  // selectedTabIndex_. deleteLater is needed because build() runs from a click on one of this
  // bar's own buttons.
  if (bar_) {
    column_->removeWidget(bar_);
    bar_->deleteLater();
  }
  bar_ = new TabBar;
  bar_->setObjectName(QStringLiteral("tabBar"));
  barRow_ = new QHBoxLayout(bar_);
  barRow_->setContentsMargins(0, 4, 0, 4);
  barRow_->setSpacing(0);
  buttons_.clear();
  const QStringList labels = tabLabels();
  for (int i = 0; i < tabs.size(); ++i) {
    const bool on = i == selectedTabIndex_;
    const QColor c = on ? AppColors::primary : QColor(0x9a, 0x9a, 0x9a);
    auto* b = new QToolButton;
    b->setText(labels[i]);
    // Named "tab_" plus its label, e.g. "tab_측정", so a button can be found by name.
    b->setObjectName(QStringLiteral("tab_") + labels[i]);
    const AppIcon icon = tabs[i] == Tab::savedData ? AppIcon::list
                         : tabs[i] == Tab::measure ? AppIcon::monitorHeart
                                                   : AppIcon::settings;
    b->setIcon(appIcon(icon, c, 26));
    b->setIconSize(QSize(26, 26));
    b->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
    b->setAutoRaise(true);
    b->setCursor(Qt::PointingHandCursor);
    b->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    b->setCheckable(true);
    b->setChecked(on);
    b->setStyleSheet(
        QStringLiteral("QToolButton { border: none; background: transparent;"
                       " color: %1; font-size: 12px; font-weight: %2; }")
            .arg(AppStyle::cssColor(c), on ? QStringLiteral("700") : QStringLiteral("400")));
    connect(b, &QToolButton::clicked, this, [this, i, b]() {
      // A checkable button toggles itself on click; this restores the check to "is the selected
      // tab", so a refused tap does not leave the button checked.
      b->setChecked(i == selectedTabIndex_);
      onTabTapped(i);
    });
    barRow_->addWidget(b, 1);
    buttons_ << b;
  }
  column_->addWidget(bar_);
}

// Null whenever the current tab screen is not the measurement screen.
MeasureScreenState* ContentsFrameScreen::runState() const {
  auto* measure = qobject_cast<MeasureScreen*>(current_);
  return measure ? measure->state() : nullptr;
}

bool ContentsFrameScreen::isRunInProgress() const {
  const MeasureScreenState* run = runState();
  return run && (run->isRunActive() || run->isSequenceRunning());
}

void ContentsFrameScreen::onTabTapped(int index) {
  // The sensor's flag drops at the first step of a stop; the tabs wait for its last.
  if ((bleController_ && bleController_->isMeasuring()) || isRunInProgress()) {
    Navigator& nav = navigator();
    nav.closeAllNotices();
    nav.showNotice(QStringLiteral("측정 진행중"),
                   QStringLiteral("측정 진행중엔 이동할 수 없습니다."), 3);
    return;
  }
  // Tapping the already selected tab only rebuilds the bar; the screen stays because its object
  // name already matches.
  selectedTabIndex_ = index;
  build();
}

// Returning false keeps the frame; leaving happens only through the exit dialog's confirm button.
bool ContentsFrameScreen::onWillPop() {
  showExitDialog();
  return false;
}

void ContentsFrameScreen::showExitDialog() {
  Navigator& nav = navigator();
  // exitDialog_ is a QPointer and becomes null once the dialog is destroyed, so a repeated back
  // action while it is open does nothing.
  if (exitDialog_ && nav.isDialogOpen(exitDialog_)) return;
  // The message is chosen once, when the dialog opens; the confirm handler checks runState() again
  // when it is pressed.
  const bool running = isRunInProgress();
  auto* text = new WordWrapLabel(
      running ? QStringLiteral("측정이 진행 중입니다. 측정을 멈추고 앱을 종료하시겠습니까?")
              : QStringLiteral("앱을 종료하시겠습니까?"));
  text->setAlignment(Qt::AlignLeft);
  QFont f = text->font();
  f.setPixelSize(16);
  text->setFont(f);
  AppButton* cancel = dialogButton(QStringLiteral("취소"), false);
  AppButton* ok = dialogButton(QStringLiteral("확인"), true);
  QWidget* dialog = generalDialog(QStringLiteral("앱 종료"), {text}, {cancel, ok}, 250);
  exitDialog_ = dialog;
  connect(cancel, &QPushButton::clicked, dialog, [&nav, dialog]() { nav.closeDialog(dialog); });
  connect(ok, &QPushButton::clicked, dialog, [this, &nav, dialog]() {
    MeasureScreenState* run = runState();
    // Without a measurement screen there is nothing to stop, so the app closes at once.
    if (!run) {
      nav.requestCloseApp();
      return;
    }
    // The files are closed and the sensor told to stop before the program ends.
    nav.closeDialog(dialog);
    // The stop completes later, so the guard makes the callback do nothing if the navigator has
    // been destroyed in the meantime.
    QPointer<Navigator> guard(&nav);
    run->stopThen([guard]() {
      if (guard) guard->requestCloseApp();
    });
  });
  nav.showDialog(dialog);
}

// Placeholder page: a 56 px header with the title and one centred line saying the list is not
// ready.
DataListScreen::DataListScreen(Navigator& nav, QWidget* parent) : Screen(nav, parent) {
  setObjectName(QStringLiteral("DataListScreen"));
  QVBoxLayout* col = screenColumn(this);
  auto* bar = new QWidget;
  bar->setFixedHeight(56);
  auto* row = new QHBoxLayout(bar);
  row->setContentsMargins(18, 0, 18, 0);
  row->addWidget(makeLabel(QStringLiteral("저장된 데이터"), 20, 600));
  col->addWidget(bar);
  auto* text = new WordWrapLabel(QStringLiteral("저장된 데이터 목록은 준비 중입니다."));
  text->setAlignment(Qt::AlignCenter);
  col->addWidget(text, 1);
}
