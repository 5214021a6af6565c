// senvix_ppg screenshots --out DIR: renders every screen in its telling states, offscreen, into
// PNG files named after the screen and the state. The simulated sensor runs on a virtual
// clock; the signed-in states sign in to a local research server started for the purpose.

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QLineEdit>
#include <QMouseEvent>
#include <QProcess>
#include <QScrollArea>
#include <QScrollBar>
#include <QSettings>
#include <QSlider>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTextStream>
#include <QToolButton>
#include <QVBoxLayout>

#include <cmath>
#include <cstdio>

#include "bluetooth/ble_controller.h"
#include "bluetooth/qt_ble_central.h"
#include "bluetooth/sensor_central.h"
#include "bluetooth/simulated_sensor.h"
#include "command.h"
#include "core/controller_registry.h"
#include "core/server_settings.h"
#include "core/virtual_scheduler.h"
#include "measurement/measure_screen_state.h"
#include "service/database_helper.h"
#include "service/token_service.h"
#include "view/bluetooth_search_result.h"
#include "view/bluetooth_start.h"
#include "view/bt_data_list.h"
#include "view/contents_frame.h"
#include "view/measure_charts.h"
#include "view/measure_exp_info.h"
#include "view/measure_exp_info_new.h"
#include "view/measure_exp_select.h"
#include "view/measure_participant_info.h"
#include "view/my_app.h"
#include "view/setting_device_screens.h"
#include "view/setting_general_screens.h"
#include "view/sign_in.h"
#include "view/sign_up_complete.h"
#include "view/sign_up_info.h"
#include "view/sign_up_terms.h"
#include "view/tab_data_list.h"
#include "view/tab_measure.h"
#include "view/tab_settings.h"
#include "view/widgets/app_button.h"
#include "view/widgets/dashboard_card.h"
#include "view/widgets/time_span_picker.h"
#include "viewModel/exp_info_viewmodel.h"
#include "viewModel/exp_participant_info_viewmodel.h"
#include "viewModel/user_viewmodel.h"

using namespace std::chrono_literals;

namespace {

// Drives the whole app offscreen through scripted walks and saves a PNG of the window at each
// named state. runScreenshots keeps all data under a temporary directory. It builds the root
// screen in a 400×800 window with a virtual scheduler and a simulated sensor. It then runs
// shootWithoutAccount, then shootWithAccount against a research server process on a free local
// port when that program is present, and finally a result screen backed by the machine's own
// radio. The shoot helpers reach screens through the Navigator and view models through the
// ControllerRegistry, and later steps use screens, view models and sensor state left by earlier
// ones, so the order of the calls matters. Shooter settles events, steps virtual time and counts
// written and failed files; any failure makes the exit status 1.
class Shooter {
 public:
  // Only references are kept, so the window and scheduler must outlive the Shooter; runScreenshots
  // declares both before it.
  Shooter(const QString& dir, QWidget& window, VirtualScheduler& scheduler)
      : dir_(dir), window_(window), scheduler_(scheduler) {}

  // Lets layouts, deferred deletes and queued calls settle, then saves the window.
  void shoot(const QString& name) {
    // Settling first makes pending layout changes and deletions show in the grabbed image.
    settle();
    const QString path = dir_.filePath(name + QStringLiteral(".png"));
    const bool ok = window_.grab().save(path);
    QTextStream(stdout) << (ok ? "wrote " : "FAILED ") << path << Qt::endl;
    // A failed save is only counted and printed as FAILED; the walk goes on.
    ok ? ++count_ : ++failures_;
  }
  static void settle() {
    // Four rounds are made because handling one batch of events can post more, such as a queued
    // call that schedules a deleteLater. DeferredDelete events are delivered explicitly so that
    // deleted screens are gone before the next step.
    for (int i = 0; i < 4; ++i) {
      QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
      QCoreApplication::processEvents();
    }
  }
  // Virtual time in small steps, so the event loop delivers what each tick starts.
  void advance(std::chrono::milliseconds d) {
    // Steps are 10 ms, each followed by event processing, so 2000ms gives 200 steps. A duration
    // that is not a multiple of 10 is rounded up; for example, 15ms runs two steps, 20 ms.
    for (auto t = 0ms; t < d; t += 10ms) {
      scheduler_.advance(10ms);
      QCoreApplication::processEvents();
    }
    settle();
  }
  // Real time, for answers from the research server.
  static bool waitFor(const std::function<bool()>& done, int ms = 5000) {
    // Polls done while pumping events in 20 ms slices for up to ms of wall time, 5000 by default.
    // The virtual scheduler is not advanced here. The result is done() after a final settle, so a
    // condition that becomes true during settling still counts, and callers that ignore the result
    // simply go on after the timeout.
    QElapsedTimer t;
    t.start();
    while (!done() && t.elapsed() < ms) QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    settle();
    return done();
  }
  // Settling after the resize lets a size-dependent layout switch before the next action.
  void resizeWindow(QSize size) {
    window_.resize(size);
    settle();
  }
  int count() const { return count_; }
  int failures() const { return failures_; }

 private:
  QDir dir_;
  QWidget& window_;
  VirtualScheduler& scheduler_;
  int count_ = 0;
  int failures_ = 0;
};

// The screen's page that is showing (a screen may keep another layout's page hidden).
QScrollArea* visibleScrollArea(QWidget* screen) {
  // Returns the first visible QScrollArea in findChildren order. It returns nullptr when none is
  // visible, and the scroll helpers then do nothing.
  for (auto* area : screen->findChildren<QScrollArea*>()) {
    if (area->isVisible()) return area;
  }
  return nullptr;
}

void scrollTo(QWidget* screen, double fraction) {
  if (auto* area = visibleScrollArea(screen)) {
    QScrollBar* bar = area->verticalScrollBar();
    // A fraction of 0.0 means top and 1.0 means bottom. The value is truncated, so a maximum of
    // 1201 at 0.5 gives 600.
    bar->setValue(static_cast<int>(bar->maximum() * fraction));
  }
}

// Puts the top of `target` at the top of the screen's scrolling page.
void scrollToWidget(QWidget* screen, QWidget* target) {
  auto* area = visibleScrollArea(screen);
  // Acts only when target lies inside the scrolled page. Its position is then mapped into the
  // page's coordinates.
  if (area && target && area->widget()->isAncestorOf(target)) {
    const QPoint at = target->mapTo(area->widget(), QPoint(0, 0));
    // The target is left 8 pixels below the top edge. For a target at y 0, the value -8 is clamped
    // by the scroll bar to its minimum.
    area->verticalScrollBar()->setValue(at.y() - 8);
  }
}

QAbstractButton* buttonWithText(QWidget* root, const QString& text) {
  // Matches the exact text of visible buttons, and the first match wins. nullptr is returned when
  // nothing matches, which clickIfAny tolerates.
  for (QAbstractButton* b : root->findChildren<QAbstractButton*>()) {
    if (b->isVisible() && b->text() == text) return b;
  }
  return nullptr;
}

void clickIfAny(QAbstractButton* b) {
  if (b) b->click();
}

int freePort() {
  // Listening on port 0 lets the system choose a free port, which is read and then released for
  // the server process. 0 is returned when listening fails, and runScreenshots then skips the
  // signed-in walk.
  QTcpServer probe;
  if (!probe.listen(QHostAddress::LocalHost, 0)) return 0;
  const int port = probe.serverPort();
  probe.close();
  return port;
}

// The three sign-up screens and their messages, then back to sign-in.
void shootSignUp(Shooter& shot, Navigator& nav, SignInScreen* signIn) {
  signIn->_openSignUp();
  // _openSignUp is expected to leave the terms screen on top of the navigator.
  auto* terms = qobject_cast<SignUpScreen*>(nav.top());
  shot.shoot(QStringLiteral("sign_up_terms"));
  terms->setAgreedToTerms(true);
  shot.shoot(QStringLiteral("sign_up_terms_agreed"));
  terms->signCancelDialog();
  shot.shoot(QStringLiteral("sign_up_cancel_dialog"));
  nav.closeAllDialogs();
  // The details screen is pushed directly rather than reached by accepting the terms.
  auto* details = nav.push<SignUpInfoScreen>();
  details->validate();
  shot.shoot(QStringLiteral("sign_up_info_invalid"));
  details->signCancelDialog();
  shot.shoot(QStringLiteral("sign_up_info_cancel_dialog"));
  nav.closeAllDialogs();
  // The notice text comes from signUpErrorMessage applied to a server-style exception string.
  nav.showNotice(QStringLiteral("회원가입 오류"),
                 SignUpInfoScreen::signUpErrorMessage(QStringLiteral(
                     "Exception: [이미 이 이메일 주소로 등록된 사용자가 있습니다.]")),
                 5);
  shot.shoot(QStringLiteral("sign_up_error_notice"));
  nav.closeAllNotices();
  nav.push<SignUpCompleteScreen>(QStringLiteral("lee@lab.example"));
  shot.shoot(QStringLiteral("sign_up_complete"));
  // Three pops remove the complete, details and terms screens, leaving the sign-in page.
  nav.pop();
  nav.pop();
  nav.pop();
  shot.settle();
}

// The saved-data tab and page with one recording of the demo account, and their dialogs.
void shootSavedData(Shooter& shot, Navigator& nav, ContentsFrameScreen* frame) {
  auto* users = ControllerRegistry::instance().find<UserViewModel>();
  auto* list = ControllerRegistry::instance().find<DataListViewModel>();
  // Returns without shooting when nobody is signed in or a view model is missing, so these shots
  // come only from the signed-in walk.
  if (!users || !list || !users->isLoggedin()) return;
  while (nav.top() != frame && nav.canGoBack()) nav.pop();
  nav.closeAllNotices();
  shot.settle();
  // SENVIX_DATA_DIR is the scratch directory set by runScreenshots, so the file never lands in the
  // user's data.
  const QString folder =
      QDir(qEnvironmentVariable("SENVIX_DATA_DIR")).filePath(QStringLiteral("rec"));
  QDir().mkpath(folder);
  const QString raw = QDir(folder).filePath(QStringLiteral("Senvix_raw_20241024_065221.csv"));
  QFile file(raw);
  // The file only needs to exist at filePath; the list shows the catalogue row built below, not
  // the file's contents.
  if (file.open(QIODevice::WriteOnly)) file.write("Record Time,PPG\n0.00,1.0\n");
  file.close();
  fileData d;
  d.duration = 931.48;
  d.expId = QStringLiteral("1");
  d.expTitle = QStringLiteral("데모 실험");
  d.subjectId = QStringLiteral("P-001");
  d.gender = QStringLiteral("남");
  d.age = QStringLiteral("30");
  d.createdDate = QStringLiteral("2024-10-24");
  d.fileName = QFileInfo(raw).fileName();
  d.filePath = raw;
  d.fileSize = 0.01;
  d.eventInfo = QStringLiteral(R"({"0":"이벤트 없음","1":"휴식"})");
  // The row belongs to the signed-in user, or to user id 0 when there is no id.
  d.user = users->userId().value_or(0);
  DatabaseHelper().insert(d);

  frame->onTabTapped(0);
  auto* tab = qobject_cast<DataListScreen*>(frame->currentTabScreen());
  // Waits in real time for the inserted row; after 5 s the walk goes on regardless.
  Shooter::waitFor([&]() { return tab->list()->rowCount() == 1; });
  shot.shoot(QStringLiteral("saved_data_list"));
  tab->list()->showDetailDialog(0);
  shot.shoot(QStringLiteral("saved_data_detail_dialog"));
  nav.closeAllDialogs();
  tab->list()->showDeleteDialog(0);
  shot.shoot(QStringLiteral("saved_data_delete_dialog"));
  nav.closeAllDialogs();
  tab->list()->showUploadDialog(0);
  shot.shoot(QStringLiteral("saved_data_upload_dialog"));
  // Another recording is uploading: the busy dialog over the confirmation.
  list->beginUpload(999);
  shot.settle();
  clickIfAny(buttonWithText(nav.topDialog(), QStringLiteral("확인")));
  shot.shoot(QStringLiteral("saved_data_upload_busy_dialog"));
  nav.closeAllDialogs();
  // Clearing the running upload lets the second confirmation start a real upload. It is treated as
  // done once row 0's upload button is disabled.
  list->uploadComplete();
  tab->list()->showUploadDialog(0);
  clickIfAny(buttonWithText(nav.topDialog(), QStringLiteral("확인")));
  Shooter::waitFor(
      [&]() { return tab->list()->uploadButton(0) && !tab->list()->uploadButton(0)->isEnabled(); });
  shot.shoot(QStringLiteral("saved_data_uploaded"));

  frame->onTabTapped(2);
  shot.shoot(QStringLiteral("settings_signed_in"));
  showSignOutDialog(nav);
  shot.shoot(QStringLiteral("settings_sign_out_dialog"));
  nav.closeAllDialogs();

  // Leaving the frame returns to the search screen that shootWithAccount reached before pushing
  // the frame.
  nav.pop();
  shot.settle();
  if (auto* search = qobject_cast<BlueToothSearchScreen*>(nav.top())) {
    shot.shoot(QStringLiteral("bluetooth_search_signed_in"));
    search->fileButton()->click();
    auto* page = qobject_cast<BtDataListScreen*>(nav.top());
    if (page) {
      Shooter::waitFor([&]() { return page->list()->rowCount() == 1; });
      shot.shoot(QStringLiteral("file_management"));
      nav.pop();
    }
  }
}

void shootSettings(Shooter& shot, Navigator& nav, ContentsFrameScreen* frame) {
  // The tab is found by its label, 설정, rather than by a fixed index.
  frame->onTabTapped(frame->tabLabels().indexOf(QStringLiteral("설정")));
  shot.shoot(QStringLiteral("settings"));
  showVersionDialog(nav);
  shot.shoot(QStringLiteral("settings_version_dialog"));
  nav.closeAllDialogs();
  nav.push<InputDataSetting>();
  shot.shoot(QStringLiteral("settings_data_info"));
  nav.pop();
  nav.push<TermsSettingScreen>();
  shot.shoot(QStringLiteral("settings_terms"));
  nav.pop();
  auto* light = nav.push<SensorLightSetting>();
  light->slider()->setValue(1);
  shot.shoot(QStringLiteral("settings_sensor_light"));
  nav.pop();
}

// A stretch of NaN values (what a flat conditioning window gives) crossing the PPG chart, and
// a tapped point's tooltip.
void shootNanGapAndTooltip(Shooter& shot, MeasureScreen* measure) {
  std::deque<double>& queue = measure->state()->ppgChartQueue;
  // Entries 5 to 19 of the chart queue become NaN, with the end limited to the queue length. A
  // shorter queue gets a shorter gap or none.
  for (std::size_t i = 5; i < std::min<std::size_t>(queue.size(), 20); ++i) {
    queue[i] = std::nan("");
  }
  // The virtual time lets the chart redraw with the gap.
  shot.advance(1200ms);
  PpgChart* chart = measure->ppgChart();
  // Requires the chart to hold more than 80 points; the earlier 20 s of running supply them.
  const QPointF at = chart->viewportPosition(chart->points().at(80));
  // A press and a release at the same spot are sent straight to the viewport, acting as a tap that
  // shows the tooltip.
  for (auto type : {QEvent::MouseButtonPress, QEvent::MouseButtonRelease}) {
    QMouseEvent event(type, at, chart->viewport()->mapToGlobal(at), Qt::LeftButton,
                      type == QEvent::MouseButtonPress ? Qt::LeftButton : Qt::NoButton,
                      Qt::NoModifier);
    QCoreApplication::sendEvent(chart->viewport(), &event);
  }
  shot.shoot(QStringLiteral("measure_running_nan_gap_tooltip"));
}

// Without an account: sign-in, search, results, connect, the measurement states, settings.
void shootWithoutAccount(Shooter& shot, Navigator& nav, SimulatedSensor& sensor,
                         const QString& recordDir) {
  // Expects the home page on top, as built by attachRootScreen in runScreenshots.
  auto* home = qobject_cast<MyHomePage*>(nav.top());
  SignInScreen* signIn = home->signInScreen();
  shot.shoot(QStringLiteral("sign_in_start"));
  shootSignUp(shot, nav, signIn);
  signIn->setShowLoginForm(true);
  signIn->idField()->setText(QStringLiteral("demo"));
  signIn->passwordField()->setText(QStringLiteral("senvix-demo"));
  shot.shoot(QStringLiteral("sign_in_form"));
  // The login form is closed before skipping, so the walk continues without an account.
  signIn->_cancelLogin();

  signIn->_skipLogin();
  auto* search = qobject_cast<BlueToothSearchScreen*>(nav.top());
  shot.shoot(QStringLiteral("bluetooth_search_idle"));
  search->_startSearchingDevices();
  search->_refrechSearchingDevices();
  // Fixing the animation progress gives the searching image a set frame instead of one that
  // depends on timing.
  search->setAnimationProgress(0.25);
  shot.shoot(QStringLiteral("bluetooth_search_searching"));
  shot.advance(2000ms);

  // The next steps expect the result screen on top after the 2 s of virtual time. The device list
  // must not be empty for first() once the next second has passed.
  auto* result = qobject_cast<BluetoothSearchResultScreen*>(nav.top());
  shot.shoot(QStringLiteral("bluetooth_result_empty"));
  shot.advance(1000ms);
  shot.shoot(QStringLiteral("bluetooth_result_sensor"));
  result->_onSelectDevice(result->bleController()->deviceList().first());
  shot.advance(100ms);
  shot.shoot(QStringLiteral("bluetooth_result_connecting"));
  shot.advance(3000ms);

  auto* frame = qobject_cast<ContentsFrameScreen*>(nav.top());
  auto* measure = qobject_cast<MeasureScreen*>(frame->currentTabScreen());
  // Recordings go to the scratch records folder passed in by runScreenshots.
  measure->state()->setRecordFolderOverride(recordDir);
  shot.shoot(QStringLiteral("measure_idle"));
  measure->onStartStopPressed();
  shot.advance(4000ms);
  shot.shoot(QStringLiteral("measure_running_hr_analysing"));
  shot.advance(20000ms);
  shot.shoot(QStringLiteral("measure_running_live"));
  shootNanGapAndTooltip(shot, measure);
  scrollTo(measure, 1.0);
  shot.shoot(QStringLiteral("measure_running_live_bottom"));
  measure->_onImuButtonPressed(1);
  shot.advance(2500ms);
  scrollToWidget(measure, measure->findChild<QWidget*>(QStringLiteral("motionCard")));
  shot.shoot(QStringLiteral("measure_running_gyro"));
  scrollTo(measure, 0.0);
  measure->filterButton()->click();
  shot.advance(3000ms);
  shot.shoot(QStringLiteral("measure_running_filter_off"));
  // The sensor drops out for a while: the warning above the charts, then the link is back.
  sensor.dropUntil(sensor.modelTimeSeconds() + 8.0);
  shot.advance(4000ms);
  shot.shoot(QStringLiteral("measure_running_link_lost"));
  shot.advance(8000ms);
  // Switching tabs while a run is going gives the refusal notice shot here.
  frame->onTabTapped(0);
  shot.shoot(QStringLiteral("frame_tab_refused_notice"));
  nav.closeAllNotices();
  measure->onStartStopPressed();
  shot.advance(3000ms);
  shot.shoot(QStringLiteral("measure_after_stop_files_dialog"));
  nav.closeAllDialogs();
  shot.shoot(QStringLiteral("measure_stopped"));

  // A folder that cannot be made: the notice and the run card's line.
  measure->state()->setRecordFolderOverride(recordDir + QStringLiteral("/blocked/Senvix Files"));
  {
    QDir().mkpath(recordDir);
    QFile blocker(recordDir + QStringLiteral("/blocked"));
    if (blocker.open(QIODevice::WriteOnly)) blocker.close();
  }
  measure->onStartStopPressed();
  shot.advance(3000ms);
  scrollToWidget(measure, measure->findChild<QWidget*>(QStringLiteral("runCard")));
  shot.shoot(QStringLiteral("measure_recording_error"));
  nav.closeAllNotices();
  // The failed run is stopped and the normal folder restored before the next run.
  measure->onStartStopPressed();
  shot.advance(3000ms);
  nav.closeAllDialogs();
  measure->state()->setRecordFolderOverride(recordDir);
  scrollTo(measure, 0.0);

  // The desktop layout while running.
  shot.resizeWindow(QSize(1280, 720));
  measure->onStartStopPressed();
  shot.advance(20000ms);
  shot.shoot(QStringLiteral("measure_wide_running"));
  measure->onStartStopPressed();
  shot.advance(3000ms);
  shot.shoot(QStringLiteral("measure_wide_after_stop_files_dialog"));
  nav.closeAllDialogs();
  shot.resizeWindow(QSize(400, 800));

  // A run with the sensor silent: the heart-rate area asks to wear the sensor.
  sensor.stopStreaming();
  frame->onTabTapped(1);  // a fresh measurement screen, as after switching tabs
  frame->onTabTapped(0);
  shot.settle();
  measure = qobject_cast<MeasureScreen*>(frame->currentTabScreen());
  measure->state()->setRecordFolderOverride(recordDir);
  measure->onStartStopPressed();
  shot.advance(6000ms);
  shot.shoot(QStringLiteral("measure_running_hr_wear_sensor"));
  measure->onStartStopPressed();
  shot.advance(3000ms);
  nav.closeAllDialogs();

  // The event area for each event type.
  auto* exp = ControllerRegistry::instance().find<ExpInfoViewModel>();
  scrollTo(measure, 1.0);
  // Types 0, 1 and 2 give the shots named none, presets and manual.
  exp->eventTypeSetter(0);
  shot.shoot(QStringLiteral("measure_events_none"));
  exp->setEventPresets(
      {{QStringLiteral("휴식"), QStringLiteral("0시 0분 10초"), QStringLiteral("0시 1분 0초")},
       {QStringLiteral("과제"), QStringLiteral("0시 1분 0초"), QStringLiteral("0시 3분 0초")}});
  exp->eventTypeSetter(1);
  shot.settle();
  scrollTo(measure, 1.0);
  shot.shoot(QStringLiteral("measure_events_presets"));
  exp->setEventNames(
      {QStringLiteral("이벤트 없음"), QStringLiteral("휴식"), QStringLiteral("과제")});
  exp->eventTypeSetter(2);
  measure->state()->_eventSetter(1);
  shot.settle();
  scrollTo(measure, 1.0);
  shot.shoot(QStringLiteral("measure_events_manual"));
  exp->eventTypeSetter(0);

  shootSettings(shot, nav, frame);
  frame->onTabTapped(0);
  // Going back from the frame asks to exit. The empty close handler set in runScreenshots keeps
  // the app running after the dialog.
  nav.back();
  shot.shoot(QStringLiteral("frame_exit_dialog"));
  nav.closeAllDialogs();
}

// The experiment, event editor and participant screens, reached from the measurement cards,
// and a run whose event changes are marked on the PPG chart.
void shootExperimentScreens(Shooter& shot, Navigator& nav, MeasureScreen* measure) {
  auto* exp = ControllerRegistry::instance().find<ExpInfoViewModel>();
  // Sends only a left-button release at (10,10) inside the named card. A missing card is skipped,
  // so the cast that follows gives nullptr and the function returns.
  auto tapCard = [&](const char* name) {
    if (auto* card = measure->findChild<DashboardCard*>(QLatin1String(name))) {
      QMouseEvent release(QEvent::MouseButtonRelease, QPointF(10, 10),
                          card->mapToGlobal(QPointF(10, 10)), Qt::LeftButton, Qt::LeftButton,
                          Qt::NoModifier);
      QCoreApplication::sendEvent(card, &release);
    }
    shot.settle();
  };
  // Clicks every visible add button in the editor's event area, one per call.
  auto clickAdd = [&](ExpInfoEditorScreen* s) {
    shot.settle();
    for (auto* b : s->eventArea()->findChildren<QToolButton*>(QStringLiteral("addEventButton"))) {
      if (b->isVisible()) b->click();
    }
    shot.settle();
  };

  // Selection: the list dialog before the list has arrived, then with its rows.
  tapCard("expCard");
  auto* select = qobject_cast<ExperimentInfoSelectScreen*>(nav.top());
  if (!select) return;
  // The list dialog is opened before the server's rows arrive, which gives the empty shot.
  select->openExpList();
  shot.shoot(QStringLiteral("exp_list_dialog_empty"));
  nav.closeTopDialog();
  Shooter::waitFor([&]() { return !exp->myExpList().isEmpty(); });
  shot.shoot(QStringLiteral("exp_select"));
  select->openExpList();
  shot.shoot(QStringLiteral("exp_list_dialog_rows"));

  // The loaded experiment: locked entries, the time dialog, a backwards preset, a refusal.
  select->selectRow(0);
  auto* info = qobject_cast<SetExpInfoScreen*>(nav.top());
  if (!info) return;
  shot.shoot(QStringLiteral("exp_info_loaded"));
  exp->eventTypeSetter(1);
  shot.settle();
  shot.shoot(QStringLiteral("exp_info_loaded_presets"));
  info->openTimeDialog(0, 1);
  // The time dialogs for preset 1 get 9 and then 8 seconds, which produces the state shot as
  // exp_info_preset_end_before_start.
  if (auto* picker = nav.topDialog()->findChild<TimeSpanPicker*>()) picker->seconds()->setValue(3);
  shot.shoot(QStringLiteral("exp_time_dialog"));
  nav.closeTopDialog();
  info->openTimeDialog(1, 1);
  if (auto* picker = nav.topDialog()->findChild<TimeSpanPicker*>()) picker->seconds()->setValue(9);
  nav.closeTopDialog();
  info->openTimeDialog(1, 2);
  if (auto* picker = nav.topDialog()->findChild<TimeSpanPicker*>()) picker->seconds()->setValue(8);
  nav.closeTopDialog();
  shot.shoot(QStringLiteral("exp_info_preset_end_before_start"));
  // Deleting a preset of a loaded experiment is refused with a notice.
  info->deletePreset(0);
  shot.shoot(QStringLiteral("exp_info_locked_refused_notice"));
  nav.closeAllNotices();
  exp->eventTypeSetter(2);
  clickAdd(info);
  shot.shoot(QStringLiteral("exp_info_loaded_manual"));
  // Cancelling the loaded experiment brings the list dialog back up, which the next shot shows.
  info->onCancelPressed();
  shot.shoot(QStringLiteral("exp_list_dialog_after_cancel"));
  nav.closeTopDialog();

  // A new experiment in each event type, its refusals and the reset dialog.
  select->openNewExperiment();
  auto* fresh = qobject_cast<SetExpInfoNewScreen*>(nav.top());
  if (!fresh) return;
  shot.settle();
  shot.shoot(QStringLiteral("exp_new"));
  fresh->onSavePressed();
  shot.shoot(QStringLiteral("exp_new_name_required_notice"));
  nav.closeAllNotices();
  fresh->titleField()->setText(QStringLiteral("스트레스 과제 실험"));
  exp->eventTypeSetter(1);
  // Four adds in preset mode reach the state shot as exp_new_presets_full.
  for (int i = 0; i < 4; ++i) clickAdd(fresh);
  shot.shoot(QStringLiteral("exp_new_presets_full"));
  exp->eventTypeSetter(2);
  clickAdd(fresh);
  shot.shoot(QStringLiteral("exp_new_manual"));
  fresh->deleteManualEntry(0);
  shot.shoot(QStringLiteral("exp_new_refused_notice"));
  nav.closeAllNotices();
  fresh->onResetPressed();
  shot.shoot(QStringLiteral("exp_new_reset_dialog"));
  nav.closeTopDialog();
  fresh->onCancelPressed();
  // After the editor is cancelled, going back returns to the measurement screen, where the next
  // card is tapped.
  nav.back();
  shot.settle();

  // Participant: empty, with the validation messages, filled.
  tapCard("participantCard");
  auto* participant = qobject_cast<SetPInfoScreen*>(nav.top());
  if (!participant) return;
  // The fields are cleared because shootWithAccount has already set P-001 and 30 in the
  // participant view model.
  participant->nameField()->clear();
  participant->ageField()->clear();
  shot.shoot(QStringLiteral("pinfo_empty"));
  participant->onSavePressed();
  shot.shoot(QStringLiteral("pinfo_required"));
  participant->nameField()->setText(QStringLiteral("P-001"));
  participant->_genderSetter(1);
  participant->ageField()->setText(QStringLiteral("34"));
  shot.shoot(QStringLiteral("pinfo_filled"));
  participant->onSavePressed();
  shot.settle();

  // Manual events marked by keys during a run: markers on the PPG chart. The sensor is
  // connected directly (the signed-in walk went past the search screens).
  if (auto* sim = dynamic_cast<SimulatedSensor*>(defaultSensorCentral())) sim->resumeStreaming();
  if (auto* ble = ControllerRegistry::instance().find<BleController>()) {
    ble->startScan();
    shot.advance(2000ms);
    // Connects to the first device found, if any, and then gives the connection 3 s of virtual
    // time.
    if (!ble->deviceList().isEmpty()) ble->connectToDevice(ble->deviceList().first());
    shot.advance(3000ms);
  }
  measure->state()->setRecordFolderOverride(
      QDir(qEnvironmentVariable("SENVIX_DATA_DIR")).filePath(QStringLiteral("records")));
  exp->setEventNames(
      {QStringLiteral("이벤트 없음"), QStringLiteral("휴식"), QStringLiteral("과제")});
  exp->eventTypeSetter(2);
  // Codes 0 to 2 are paired with the names given to setEventNames; keys 1 and 2 then mark codes 1
  // and 2.
  exp->setSelectedEventList({{QStringLiteral("0"), QStringLiteral("이벤트 없음")},
                             {QStringLiteral("1"), QStringLiteral("휴식")},
                             {QStringLiteral("2"), QStringLiteral("과제")}});
  measure->onStartStopPressed();
  shot.advance(3000ms);
  measure->markEventByKey(Qt::Key_1);
  shot.advance(1000ms);
  measure->markEventByKey(Qt::Key_2);
  shot.advance(1500ms);
  scrollToWidget(measure, measure->ppgChart());
  shot.shoot(QStringLiteral("measure_event_markers"));
  scrollTo(measure, 1.0);
  // The button labelled 과제 gets focus, so the shot shows it focused.
  if (QAbstractButton* b = buttonWithText(measure, QStringLiteral("과제"))) b->setFocus();
  shot.shoot(QStringLiteral("measure_events_manual_running"));
  measure->onStartStopPressed();
  shot.advance(3000ms);
  exp->eventTypeSetter(0);
  scrollTo(measure, 0.0);
}

// With an account on a local research server.
void shootWithAccount(Shooter& shot, Navigator& nav, const QString& serverUrl) {
  // The server address is set before the fresh home page is built and sign-in is attempted.
  serverSettings::setCommandLineServerUrl(serverUrl);
  nav.replaceAll<MyHomePage>();
  auto* home = qobject_cast<MyHomePage*>(nav.top());
  SignInScreen* signIn = home->signInScreen();
  signIn->setShowLoginForm(true);
  signIn->idField()->setText(QStringLiteral("demo"));
  // A wrong password first, to get the error notice, waited for in real time.
  signIn->passwordField()->setText(QStringLiteral("wrong-password"));
  signIn->_login();
  Shooter::waitFor([&]() { return nav.isNoticeShowing(); });
  shot.shoot(QStringLiteral("sign_in_error_notice"));
  nav.closeAllNotices();

  signIn->passwordField()->setText(QStringLiteral("senvix-demo"));
  signIn->_login();
  // Without reaching the search screen within 5 s, the whole signed-in walk is skipped.
  if (!Shooter::waitFor([&]() { return qobject_cast<BlueToothSearchScreen*>(nav.top()); })) {
    std::fprintf(stderr, "screenshots: sign-in to the local research server failed\n");
    return;
  }
  nav.push<ContentsFrameScreen>();
  auto* frame = qobject_cast<ContentsFrameScreen*>(nav.top());
  shot.shoot(QStringLiteral("frame_signed_in"));
  auto* measure = qobject_cast<MeasureScreen*>(frame->currentTabScreen());
  // Starting without experiment information gives the notice shot next.
  measure->onStartStopPressed();
  shot.shoot(QStringLiteral("measure_signed_in_info_needed_notice"));
  nav.closeAllNotices();
  auto* exp = ControllerRegistry::instance().find<ExpInfoViewModel>();
  exp->setSelectedExp(QStringLiteral("1"), QStringLiteral("데모 실험"),
                      {{{QStringLiteral("eventName"), QStringLiteral("0")},
                        {QStringLiteral("explain"), QStringLiteral("이벤트 없음")}},
                       {{QStringLiteral("eventName"), QStringLiteral("1")},
                        {QStringLiteral("explain"), QStringLiteral("휴식")}}});
  if (auto* p = ControllerRegistry::instance().find<ParticipantInfoViewModel>()) {
    p->setPInfo(QStringLiteral("P-001"), 0, 30);
  }
  shot.shoot(QStringLiteral("measure_signed_in_with_info"));
  shootExperimentScreens(shot, nav, measure);
  shootSavedData(shot, nav, frame);
  showLoginExpiredDialog(nav);
  shot.shoot(QStringLiteral("login_expired_dialog"));
  nav.closeAllDialogs();
}

int runScreenshots(const QStringList& args, int argc, char** argv) {
  QString out;
  // "--out" as the last argument has no value; it falls through to the unknown-argument branch and
  // exits with 2.
  for (int i = 0; i < args.size(); ++i) {
    if (args[i] == QLatin1String("--out") && i + 1 < args.size()) {
      out = args[++i];
    } else if (args[i].startsWith(QLatin1String("--out="))) {
      // mid(6) drops the 6-character "--out=" prefix.
      out = args[i].mid(6);
    } else if (args[i] == QLatin1String("-h") || args[i] == QLatin1String("--help")) {
      std::printf(
          "Usage: senvix_ppg screenshots --out DIR\n"
          "Renders every screen offscreen into DIR/<screen>_<state>.png. The signed-in\n"
          "states use senvix_research_server from the program's folder when present.\n");
      return 0;
    } else {
      std::fprintf(stderr, "screenshots: unknown argument '%s'\n", qPrintable(args[i]));
      return 2;
    }
  }
  if (out.isEmpty()) {
    std::fprintf(stderr, "screenshots: --out DIR is required\n");
    return 2;
  }
  // mkpath also succeeds when the directory already exists.
  if (!QDir().mkpath(out)) {
    std::fprintf(stderr, "screenshots: cannot create '%s'\n", qPrintable(out));
    return 1;
  }
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  // Nothing of the user's is touched: catalogue, recordings and tokens stay in a scratch place.
  QTemporaryDir scratch;
  // The variable is set before the application and the screens exist, so every later path under it
  // falls in scratch.
  qputenv("SENVIX_DATA_DIR", scratch.path().toUtf8());
  // Remembered preset times go to the scratch place too.
  QSettings::setDefaultFormat(QSettings::IniFormat);
  // Format and path are set before any QSettings object is created.
  QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, scratch.path());
  QApplication app(argc, argv);
  tokenService::useMemoryStore();

  VirtualScheduler scheduler;
  SimulatedSensor sensor(scheduler);
  setDefaultSensorCentral(&sensor);
  int failures = 0;
  int count = 0;
  {
    // The scope destroys the window, its screens and the Shooter before the registry is cleared
    // and the default central reset.
    QWidget window;
    window.setWindowTitle(QStringLiteral("senvix_ppg"));
    window.resize(400, 800);
    MyApp* root = attachRootScreen(&window, &scheduler);
    Navigator& nav = root->navigator();
    // An empty handler keeps the exit dialog from quitting the application.
    nav.setCloseAppHandler([]() {});
    window.show();
    Shooter shot(out, window, scheduler);
    shootWithoutAccount(shot, nav, sensor, scratch.filePath(QStringLiteral("records")));

    QProcess server;
    const QString serverExe = QDir(QCoreApplication::applicationDirPath())
                                  .filePath(QStringLiteral("senvix_research_server"));
    const int port = freePort();
    // The signed-in walk needs the server program next to this one and a port from freePort.
    if (QFile::exists(serverExe) && port > 0) {
      server.start(serverExe,
                   {QStringLiteral("--port"), QString::number(port), QStringLiteral("--demo")});
      if (server.waitForStarted(5000)) {
        // Waits until the server accepts TCP connections, trying every 200 ms for up to 5 s.
        Shooter::waitFor([&]() {
          QTcpSocket probe;
          probe.connectToHost(QHostAddress::LocalHost, port);
          return probe.waitForConnected(200);
        });
        shootWithAccount(shot, nav, QStringLiteral("http://127.0.0.1:%1").arg(port));
        server.terminate();
        server.waitForFinished(3000);
      }
    } else {
      std::fprintf(stderr,
                   "screenshots: no senvix_research_server beside the program; "
                   "signed-in states skipped\n");
    }
    // Without a Bluetooth adapter (the radio of this machine): the result screen says so.
    nav.replaceAll<MyHomePage>();
    shot.settle();
    // The radio is local to this block, so the simulated sensor is made the default again before
    // the block ends.
    QtBleCentral radio(scheduler);
    setDefaultSensorCentral(&radio);
    nav.push<BluetoothSearchResultScreen>();
    shot.advance(1000ms);
    shot.shoot(QStringLiteral("bluetooth_result_no_adapter"));
    nav.replaceAll<MyHomePage>();
    shot.settle();
    setDefaultSensorCentral(&sensor);
    // The counts are copied out before the Shooter is destroyed with the block.
    count = shot.count();
    failures = shot.failures();
  }
  ControllerRegistry::instance().clear();
  // With the window gone, nothing may still reach the sensor, which is destroyed when the function
  // returns.
  setDefaultSensorCentral(nullptr);
  QTextStream(stdout) << count << " screenshots in " << out << Qt::endl;
  return failures == 0 ? 0 : 1;
}

CommandRegistration reg(HostCommand{
    QStringLiteral("screenshots"), QStringLiteral("screenshots --out DIR"),
    QStringLiteral("render every screen to PNG files (offscreen)"), runScreenshots});

}  // namespace
