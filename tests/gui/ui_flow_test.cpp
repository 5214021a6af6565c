// Walks the application the way a user does, offscreen, with the simulated sensor on the
// virtual clock: sign-in skipped, search, connect, a measurement run, the main frame's guards.

#include <gtest/gtest.h>

#include <QDesktopServices>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QToolButton>

#include "algorithm/decimal.h"
#include "bluetooth/ble_controller.h"
#include "bluetooth/ble_uuids.h"
#include "bluetooth/frame_encoder.h"
#include "bluetooth/qt_ble_central.h"
#include "bluetooth/sensor_central.h"
#include "bluetooth/simulated_sensor.h"
#include "core/virtual_scheduler.h"
#include "measurement/measure_screen_state.h"
#include "service/token_service.h"
#include "ui_helpers.h"
#include "view/bluetooth_search_result.h"
#include "view/bluetooth_start.h"
#include "view/contents_frame.h"
#include "view/measure_charts.h"
#include "view/my_app.h"
#include "view/run_recording.h"
#include "view/sign_in.h"
#include "view/sign_up_terms.h"
#include "view/tab_measure.h"

using namespace std::chrono_literals;

namespace {

// Stands in for the system's file manager.
class UrlCatcher : public QObject {
  Q_OBJECT
 public slots:
  void open(const QUrl& url) { urls << url; }

 public:
  QList<QUrl> urls;
};

class AppFlow : public ::testing::Test {
 protected:
  void SetUp() override {
    tokenService::useMemoryStore();
    recordDir = std::make_unique<QTemporaryDir>();
    // HOME, USERPROFILE and SENVIX_DATA_DIR all point at the one temporary directory, so anything
    // a run writes lands there and goes with the directory. The unwritable-folder test depends on
    // this when it places a file named Documents inside it.
    qputenv("HOME", recordDir->path().toUtf8());
    qputenv("USERPROFILE", recordDir->path().toUtf8());
    qputenv("SENVIX_DATA_DIR", recordDir->path().toUtf8());
    // The sensor runs on the fixture's virtual scheduler, so no data arrives until a test advances
    // that clock. Timings such as 2000 ms for a search are therefore exact rather than wall-clock
    // dependent.
    sensor = new SimulatedSensor(scheduler);
    // Set as the default before the root screen is attached, so every screen built afterwards
    // searches and connects to this sensor. The no-adapter test swaps in another central and puts
    // this one back.
    setDefaultSensorCentral(sensor);
    window = std::make_unique<QWidget>();
    // At 400 pixels wide the measure screen keeps its narrow layout. The wide-layout test resizes
    // the window later to cross the threshold.
    window->resize(400, 800);
    app = attachRootScreen(window.get(), &scheduler);
    window->show();
    nav = &app->navigator();
    // Closing the application is replaced by a counter. Tests can then assert how many close
    // requests were made without the test process quitting.
    nav->setCloseAppHandler([this]() { ++closeRequests; });
  }
  void TearDown() override { uitest::closeWindowAndSensor(window, scheduler, sensor); }
  // Moves the virtual clock through the shared helper. A few tests call scheduler.advance directly
  // instead.
  void advance(std::chrono::milliseconds d) { uitest::advance(scheduler, d); }
  template <class S>
  S* top() {
    // qobject_cast yields null when the top screen is of another type. A navigation that did not
    // happen therefore shows up as a null pointer rather than a wrong cast.
    return qobject_cast<S*>(nav->top());
  }

  // Drives home, skip, search, result and a tap on the simulated device until the contents frame
  // is on top. It returns null at the first screen that fails to appear, so callers need only one
  // ASSERT_NE.
  ContentsFrameScreen* skipToFrame() {
    auto* home = top<MyHomePage>();
    if (!home) return nullptr;
    uitest::click(uitest::findButton(home, QStringLiteral("건너뛰기")));
    auto* search = top<BlueToothSearchScreen>();
    if (!search) return nullptr;
    uitest::click(uitest::findButton(search, QStringLiteral("장비 찾기")));
    // EXPECT rather than ASSERT here, because gtest's ASSERT macros only compile in functions
    // returning void and this helper returns a pointer.
    EXPECT_TRUE(search->isSearching());
    EXPECT_NE(uitest::findLabel(search, QStringLiteral("장비를 찾는 중 입니다")), nullptr);
    // The search screen hands over to the result screen at exactly 2000 ms. The sign-in test shows
    // it is still on top at 1990 ms.
    advance(2000ms);
    auto* result = top<BluetoothSearchResultScreen>();
    if (!result) return nullptr;
    EXPECT_FALSE(search->isSearching());
    advance(1000ms);
    EXPECT_NE(uitest::findLabel(result, QStringLiteral("Senvix-PPG-SIM")), nullptr);
    // findLabel matches this label by its text without the leading count, so startsWith checks
    // that the count is 1, the single simulated device.
    EXPECT_TRUE(uitest::findLabel(result, QStringLiteral("개의 장비를 찾았습니다"))
                    ->text()
                    .startsWith(QStringLiteral("1")));
    // The list item is found by the device id, not by the displayed name checked above.
    QWidget* item = result->itemFor(QStringLiteral("SIM-0001"));
    if (!item) return nullptr;
    uitest::click(item);
    // Three seconds of virtual time cover the connection and the push of the contents frame.
    advance(3000ms);
    return top<ContentsFrameScreen>();
  }

  VirtualScheduler scheduler;
  SimulatedSensor* sensor = nullptr;
  std::unique_ptr<QTemporaryDir> recordDir;
  std::unique_ptr<QWidget> window;
  MyApp* app = nullptr;
  Navigator* nav = nullptr;
  int closeRequests = 0;
};

TEST_F(AppFlow, SkipSearchConnectMeasureAndStop) {
  ContentsFrameScreen* frame = skipToFrame();
  ASSERT_NE(frame, nullptr);
  // Exactly two tabs, in this order. The index passed to tabButton later relies on it: 1 is the
  // second tab.
  EXPECT_EQ(frame->tabLabels(), (QStringList{QStringLiteral("측정"), QStringLiteral("설정")}));
  // The controller is looked up in the global registry. The test then checks that the connection
  // made by skipToFrame is reported as connected.
  auto* ble = ControllerRegistry::instance().find<BleController>();
  ASSERT_NE(ble, nullptr);
  EXPECT_EQ(ble->connectionStatus(), BleConnectStatus::connected);

  auto* measure = qobject_cast<MeasureScreen*>(frame->currentTabScreen());
  ASSERT_NE(measure, nullptr);
  EXPECT_EQ(measure->elapsedLabel()->text(), QStringLiteral("00:00:00"));
  // Taken before the start, so the later check counts only redraws made during the run.
  const int redrawsBefore = measure->ppgChart()->redrawCount();
  uitest::click(measure->startStopButton());
  advance(6000ms);
  ASSERT_TRUE(measure->state()->isRunActive());
  EXPECT_TRUE(ble->isMeasuring());
  // Over six seconds of run time the PPG chart must redraw more than 20 times beyond its starting
  // count.
  EXPECT_GT(measure->ppgChart()->redrawCount(), redrawsBefore + 20);
  // The chart holds a window of 100 points. More than 50 non-zero values show it holds real
  // samples rather than the idle zeros it starts with.
  EXPECT_EQ(measure->ppgChart()->points().size(), 100);
  int nonZero = 0;
  for (const QPointF& p : measure->ppgChart()->points()) nonZero += p.y() != 0.0;
  EXPECT_GT(nonZero, 50);
  // Fed five points at a time, the curves still hold exactly the state's chart data.
  QList<QPointF> ppgPoints, motionZ;
  // The expected points are rounded the way the chart rounds them: values to 4 decimals, and
  // motion times additionally to 2 decimals.
  for (const ChartData& d : measure->state()->ppgChartData()) {
    ppgPoints.append({d.elapsedTime, decimal::roundTo(d.value, 4)});
  }
  for (const ChartAxisData& d : measure->state()->imuChartData()) {
    motionZ.append({decimal::roundTo(d.elapsedTime, 2), decimal::roundTo(d.z_value, 4)});
  }
  EXPECT_EQ(measure->ppgChart()->points(), ppgPoints);
  // Series index 2 is compared with z_value, so points(2) is the Z curve.
  EXPECT_EQ(measure->motionChart()->points(2), motionZ);
  const QString elapsed = measure->elapsedLabel()->text();
  EXPECT_NE(elapsed, QStringLiteral("00:00:00"));
  advance(2000ms);
  // Comparing the "hh:mm:ss" texts as strings works because every field is two zero-padded digits,
  // so lexicographic order is time order.
  EXPECT_GT(measure->elapsedLabel()->text(), elapsed);

  // Tabs refuse while the run goes on, even the selected one.
  uitest::click(frame->tabButton(1));
  // A click on a tab during the run is answered with a notice instead of a switch.
  EXPECT_EQ(nav->currentNoticeTitle(), QStringLiteral("측정 진행중"));
  EXPECT_EQ(nav->currentNoticeText(), QStringLiteral("측정 진행중엔 이동할 수 없습니다."));
  // The same screen object stays current. The click on tab 1 neither rebuilt nor replaced it.
  EXPECT_EQ(frame->currentTabScreen(), measure);

  uitest::click(measure->startStopButton());
  // Three seconds let the whole stop sequence finish before its effects are checked.
  advance(3000ms);
  EXPECT_FALSE(measure->state()->isRunActive());
  EXPECT_FALSE(ble->isMeasuring());
  const auto& ppg = measure->state()->ppgChartData();
  const auto& hr = measure->state()->hrChartData();
  const auto& imu = measure->state()->imuChartData();
  // After the stop the state holds idle data: 100 PPG, 10 heart-rate and 100 motion points, every
  // one of them zero.
  ASSERT_EQ(ppg.size(), 100);
  ASSERT_EQ(hr.size(), 10);
  ASSERT_EQ(imu.size(), 100);
  for (const auto& p : ppg) EXPECT_EQ(p.value, 0.0);
  for (const auto& p : hr) EXPECT_EQ(p.value, 0.0);
  for (const auto& p : imu) EXPECT_EQ(p.x_value, 0.0);
  EXPECT_EQ(measure->elapsedLabel()->text(), QStringLiteral("00:00:00"));

  // The stop names the folder and the files; "폴더 열기" hands the folder to the system.
  ASSERT_EQ(nav->dialogCount(), 1);
  // The only open dialog is the one listing the run's folder and files.
  QWidget* files = nav->topDialog();
  auto* folder = files->findChild<QLabel*>(QStringLiteral("runFolder"));
  ASSERT_NE(folder, nullptr);
  // The label breaks the long path with line feeds to fit the width. Removing them must give back
  // exactly the state's directory path.
  EXPECT_EQ(folder->text().remove(QLatin1Char('\n')), measure->state()->recordDirPath());
  // Nothing is cut off at the phone width: the whole path shows and every button fits.
  EXPECT_GE(folder->height(), folder->sizeHint().height());
  for (auto* b : files->findChildren<QPushButton*>()) {
    // The button's origin is mapped into the dialog's coordinates, so its rectangle and the
    // dialog's own rect can be compared directly.
    const QRect inDialog(b->mapTo(files, QPoint(0, 0)), b->size());
    EXPECT_TRUE(files->rect().contains(inDialog)) << b->text().toStdString();
  }
  EXPECT_NE(uitest::findLabel(files, measure->state()->rawFileName()), nullptr);
  EXPECT_NE(uitest::findLabel(files, measure->state()->hrvFileName()), nullptr);
  UrlCatcher opened;
  // The handler is removed right after the one click, so it no longer refers to the local
  // UrlCatcher once the test leaves this scope.
  QDesktopServices::setUrlHandler(QStringLiteral("file"), &opened, "open");
  uitest::click(uitest::findButton(files, QStringLiteral("폴더 열기")));
  QDesktopServices::unsetUrlHandler(QStringLiteral("file"));
  // Exactly one URL, the run's folder as a file URL. A second open, or a different path, fails the
  // comparison.
  EXPECT_EQ(opened.urls, QList<QUrl>{QUrl::fromLocalFile(measure->state()->recordDirPath())});
  uitest::click(uitest::findButton(files, QStringLiteral("확인")));
  EXPECT_EQ(nav->dialogCount(), 0);

  // After the stop the tabs work again; back on the frame asks to close the application.
  advance(3000ms);
  uitest::click(frame->tabButton(1));
  EXPECT_EQ(frame->currentTabScreen()->objectName(), QStringLiteral("SettingsScreen"));
  // Back on the root frame does not pop. It returns false and opens a confirmation dialog instead.
  EXPECT_FALSE(nav->back());
  ASSERT_EQ(nav->dialogCount(), 1);
  EXPECT_NE(uitest::findLabel(nav->topDialog(), QStringLiteral("앱 종료")), nullptr);
  uitest::click(uitest::findButton(nav->topDialog(), QStringLiteral("취소")));
  EXPECT_EQ(nav->dialogCount(), 0);
  // Cancelling leaves the frame on top with no dialog.
  EXPECT_EQ(nav->top(), frame);
  // The window's close button asks the same question.
  EXPECT_FALSE(window->close());
  EXPECT_TRUE(window->isVisible());
  ASSERT_EQ(nav->dialogCount(), 1);
  uitest::click(uitest::findButton(nav->topDialog(), QStringLiteral("확인")));
  // Confirming calls the close handler exactly once, which the fixture counts instead of quitting.
  EXPECT_EQ(closeRequests, 1);
  // Quitting closes the window; once confirmed, the guard lets that through.
  EXPECT_TRUE(window->close());
}

TEST_F(AppFlow, SignInFormSignUpLinkAndScanStates) {
  auto* home = top<MyHomePage>();
  ASSERT_NE(home, nullptr);
  QLabel* link = uitest::findLabel(home, QStringLiteral("회원가입 하기"));
  ASSERT_NE(link, nullptr);
  // The sign-up text is a clickable label, not a button.
  uitest::click(link);
  ASSERT_NE(top<SignUpScreen>(), nullptr);
  EXPECT_TRUE(nav->back());
  // Settling lets the pop's deferred work run before the top screen is compared.
  uitest::settle();
  // Back returns the very same home object, so the sign-up screen was pushed over it and did not
  // replace it.
  ASSERT_EQ(top<MyHomePage>(), home);

  auto* signIn = home->signInScreen();
  uitest::click(uitest::findButton(signIn, QStringLiteral("로그인하기")));
  EXPECT_TRUE(signIn->showLoginForm());
  signIn->idField()->setText(QStringLiteral("someone"));
  signIn->passwordField()->setText(QStringLiteral("pw"));
  // Cancelling hides the login form and clears both fields that were filled above.
  uitest::click(uitest::findButton(signIn, QStringLiteral("취소")));
  EXPECT_FALSE(signIn->showLoginForm());
  EXPECT_TRUE(signIn->idField()->text().isEmpty());
  EXPECT_TRUE(signIn->passwordField()->text().isEmpty());

  // The result screen: nothing found yet, the refresh button locked for the first 5 seconds.
  signIn->_skipLogin();
  auto* search = top<BlueToothSearchScreen>();
  ASSERT_NE(search, nullptr);
  uitest::click(uitest::findButton(search, QStringLiteral("장비 찾기")));
  // At 1990 ms the search screen is still on top. The next 10 ms, reaching 2000, bring up the
  // result screen.
  advance(1990ms);
  EXPECT_EQ(nav->top(), search);
  advance(10ms);
  auto* result = top<BluetoothSearchResultScreen>();
  ASSERT_NE(result, nullptr);
  // The result screen opens before the device is reported, so the heading starts at zero.
  EXPECT_EQ(result->heading()->text(), QStringLiteral("0개의 장비를 찾았습니다"));
  EXPECT_FALSE(result->refreshButton()->isEnabled());
  // By 4900 ms the device has been found, but the refresh button stays disabled. It becomes
  // enabled at 5000 ms after the result screen appeared.
  advance(4900ms);
  EXPECT_EQ(result->heading()->text(), QStringLiteral("1개의 장비를 찾았습니다"));
  EXPECT_FALSE(result->refreshButton()->isEnabled());
  advance(100ms);
  EXPECT_TRUE(result->refreshButton()->isEnabled());
  // Back returns to the search screen in its idle look.
  EXPECT_TRUE(nav->back());
  EXPECT_EQ(nav->top(), search);
  // Back shows the search screen again, no longer searching and offering its search button.
  EXPECT_FALSE(search->isSearching());
  EXPECT_NE(uitest::findButton(search, QStringLiteral("장비 찾기")), nullptr);
}

}  // namespace

namespace {

// Stop and, within the stop's 150 ms, a tab: the tab is refused until the stop has sent its
// last commands; then tabs work and the battery level known before survives the rebuild.
TEST_F(AppFlow, AStopRunsToItsEndBeforeTheTabsMoveAndTheBatteryStaysKnown) {
  ContentsFrameScreen* frame = skipToFrame();
  ASSERT_NE(frame, nullptr);
  // The frame's sensor line names the connected device and ends with the connected text.
  EXPECT_NE(frame->sensorLine()->text().indexOf(QStringLiteral("Senvix-PPG-SIM")), -1);
  EXPECT_TRUE(frame->sensorLine()->text().endsWith(QStringLiteral("연결됨")));
  auto* measure = qobject_cast<MeasureScreen*>(frame->currentTabScreen());
  ASSERT_NE(measure, nullptr);
  auto* ble = ControllerRegistry::instance().find<BleController>();
  // A battery frame is fed straight into the controller as if it had arrived on the data
  // characteristic. The measure screen's label updates from it.
  ble->_handleIncomingData(QLatin1String(kDataCharacteristicUuid), encodeBatteryFrame(83, 1));
  EXPECT_EQ(measure->batteryLabel()->text(), QStringLiteral("85%"));

  QStringList sent;
  // Records every command text the state sends to the sensor, in order.
  QObject::connect(measure->state(), &MeasureScreenState::sensorCommand,
                   [&sent](const QString& text) { sent << text; });
  uitest::click(measure->startStopButton());
  advance(200ms);
  // The second click of a double click: the control is off for the run's first second.
  EXPECT_FALSE(measure->startStopButton()->isEnabled());
  uitest::click(measure->startStopButton());
  advance(1000ms);
  EXPECT_TRUE(measure->state()->isRunActive());
  // One second later the run is still active and the button is usable again, so the second click
  // was ignored.
  EXPECT_TRUE(measure->startStopButton()->isEnabled());
  EXPECT_EQ(measure->heartRateNumber()->text(), QStringLiteral("—"));
  // Cleared so that only the stop's commands are compared below.
  sent.clear();
  uitest::click(measure->startStopButton());
  // Twenty milliseconds is inside the stop sequence, so the tab click that follows lands while the
  // stop is still in progress.
  scheduler.advance(20ms);
  uitest::click(frame->tabButton(1));
  EXPECT_EQ(nav->currentNoticeTitle(), QStringLiteral("측정 진행중"));
  EXPECT_EQ(frame->currentTabScreen(), measure);
  advance(300ms);
  // The stop sends exactly these three commands in this order, and nothing more.
  EXPECT_EQ(sent, (QStringList{"\nSET BPM 0\n", "\nset ppg_enable 0\n", "\nSET BPM 0\n"}));
  // The in-progress notice is closed so the next tab click is not hidden behind it.
  nav->closeAllDialogs();
  uitest::click(frame->tabButton(1));
  ASSERT_EQ(frame->currentTabScreen()->objectName(), QStringLiteral("SettingsScreen"));
  uitest::click(frame->tabButton(0));
  auto* again = qobject_cast<MeasureScreen*>(frame->currentTabScreen());
  ASSERT_NE(again, nullptr);
  // Returning to the first tab builds a new measure screen, yet its battery label still shows a
  // percentage. The level known before is carried into the new screen.
  ASSERT_NE(again, measure);
  EXPECT_TRUE(again->batteryLabel()->text().endsWith(QLatin1Char('%')));
}

// Closing the window during a run asks first, then stops the run, and only then quits.
TEST_F(AppFlow, ClosingTheWindowDuringARunStopsItFirst) {
  ContentsFrameScreen* frame = skipToFrame();
  ASSERT_NE(frame, nullptr);
  auto* measure = qobject_cast<MeasureScreen*>(frame->currentTabScreen());
  ASSERT_NE(measure, nullptr);
  uitest::click(measure->startStopButton());
  advance(4000ms);
  ASSERT_TRUE(measure->state()->isRunActive());
  // While recording, the status line is shown and its detail begins with the raw file's name.
  EXPECT_TRUE(measure->recordingStatus()->isVisible());
  EXPECT_EQ(measure->recordingStatus()->text()->text(), QStringLiteral("기록 중"));
  EXPECT_TRUE(
      measure->recordingStatus()->detail()->text().startsWith(measure->state()->rawFileName()));
  // The close is refused and a confirmation dialog opens instead.
  EXPECT_FALSE(window->close());
  ASSERT_EQ(nav->dialogCount(), 1);
  EXPECT_NE(
      uitest::findLabel(nav->topDialog(), QStringLiteral("측정이 진행 중입니다. 측정을 멈추고 앱을 "
                                                         "종료하시겠습니까?")),
      nullptr);
  uitest::click(uitest::findButton(nav->topDialog(), QStringLiteral("확인")));
  // Confirming does not close at once. The stop sequence is still running at this point.
  EXPECT_EQ(closeRequests, 0);  // not before the stop has completed
  EXPECT_TRUE(measure->state()->isSequenceRunning());
  // Advanced directly on the scheduler. Within 200 ms the stop completes and only then is the
  // close handler called.
  scheduler.advance(200ms);
  EXPECT_EQ(closeRequests, 1);
  EXPECT_FALSE(measure->state()->isRunActive());
  const QString raw = measure->state()->rawFilePath();
  QFile file(raw);
  ASSERT_TRUE(file.open(QIODevice::ReadOnly));
  // Splitting on '\n' gives the two first lines, one part per row, and an empty last part after
  // the final line feed. For example, three rows give 2 + 3 + 1 = 6 parts.
  const QList<QByteArray> lines = file.readAll().split('\n');
  // Two first lines, every row, and the final line feed.
  EXPECT_EQ(lines.size(), 2 + measure->state()->rawRowCount() + 1);
  EXPECT_GT(measure->state()->rawRowCount(), 0);
}

TEST_F(AppFlow, AnUnwritableFolderShowsTheRecordingErrorNotice) {
  // "Documents" is a file: the recording folder cannot be made.
  QFile blocker(recordDir->path() + QStringLiteral("/Documents"));
  // A plain file named Documents is created inside the temporary HOME.
  ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
  blocker.close();
  ContentsFrameScreen* frame = skipToFrame();
  ASSERT_NE(frame, nullptr);
  auto* measure = qobject_cast<MeasureScreen*>(frame->currentTabScreen());
  ASSERT_NE(measure, nullptr);
  uitest::click(measure->startStopButton());
  scheduler.advance(200ms);
  // The notice is raised from queued work, so events are processed before it is checked.
  QCoreApplication::processEvents();
  EXPECT_EQ(nav->currentNoticeTitle(), QStringLiteral("기록 오류"));
  // The notice shows the state's own recordingError text, and the status line says nothing is
  // being recorded.
  EXPECT_EQ(nav->currentNoticeText(), measure->state()->recordingError());
  EXPECT_EQ(measure->recordingStatus()->text()->text(),
            QStringLiteral("데이터가 기록되지 않고 있습니다"));
  // The wait goes past the button's one-second lock after a start, so the stop click below is
  // accepted.
  advance(1500ms);
  uitest::click(measure->startStopButton());
  advance(300ms);
  // With no files written, the stop opens no files dialog.
  EXPECT_EQ(nav->dialogCount(), 0);  // no files, no files dialog
}

TEST_F(AppFlow, WithoutAnAdapterTheResultScreenSaysSo) {
  // A real Qt central on the same virtual scheduler. The test expects the host to offer it no
  // Bluetooth adapter.
  QtBleCentral radio(scheduler);
  setDefaultSensorCentral(&radio);
  auto* home = top<MyHomePage>();
  ASSERT_NE(home, nullptr);
  uitest::click(uitest::findButton(home, QStringLiteral("건너뛰기")));
  uitest::click(uitest::findButton(top<BlueToothSearchScreen>(), QStringLiteral("장비 찾기")));
  advance(3000ms);
  auto* result = top<BluetoothSearchResultScreen>();
  ASSERT_NE(result, nullptr);
  EXPECT_NE(uitest::findLabel(result, QStringLiteral("블루투스 어댑터를 찾을 수 없습니다.")),
            nullptr);
  EXPECT_TRUE(uitest::isShown(result->scanErrorText()));
  // The error text area is shown and carries a non-empty message.
  EXPECT_FALSE(result->scanErrorText()->text().isEmpty());
  // The screens that used the local central are replaced and settled before it goes out of scope
  // at the end of the test. The fixture's simulated sensor is then restored as the default.
  nav->replaceAll<MyHomePage>();
  uitest::settle();
  setDefaultSensorCentral(sensor);
}

TEST_F(AppFlow, FromNineHundredPixelsTheChartsAndTheRunCardShowSideBySide) {
  ContentsFrameScreen* frame = skipToFrame();
  ASSERT_NE(frame, nullptr);
  auto* measure = qobject_cast<MeasureScreen*>(frame->currentTabScreen());
  ASSERT_NE(measure, nullptr);
  // At the fixture's 400-pixel width the layout is narrow.
  EXPECT_FALSE(measure->isWideLayout());
  window->resize(1280, 720);
  uitest::settle();
  EXPECT_TRUE(measure->isWideLayout());
  // Everything within the window, no scrolling needed.
  for (QWidget* w :
       std::initializer_list<QWidget*>{measure->ppgChart(), measure->motionChart(),
                                       measure->startStopButton(), measure->eventArea()}) {
    // Each widget's rectangle is mapped into window coordinates and must lie fully inside the
    // window.
    const QRect r(w->mapTo(window.get(), QPoint(0, 0)), w->size());
    EXPECT_TRUE(window->rect().contains(r)) << w->objectName().toStdString();
  }
  // At 899 pixels, one below the nine hundred in the test name, the layout falls back to narrow.
  window->resize(899, 800);
  uitest::settle();
  EXPECT_FALSE(measure->isWideLayout());
}

// The sensor drops out during a run: the tab warns for as long as the link is away, the run
// and its clock go on, and the warning goes when the sensor is back.
TEST_F(AppFlow, ALostSensorLinkIsWarnedAboutUntilItIsBack) {
  ContentsFrameScreen* frame = skipToFrame();
  ASSERT_NE(frame, nullptr);
  auto* measure = qobject_cast<MeasureScreen*>(frame->currentTabScreen());
  ASSERT_NE(measure, nullptr);
  const QString warning = QStringLiteral("센서 연결이 끊겼습니다");
  // The gap goes to the debug log in the working directory.
  const QString previousDir = QDir::currentPath();
  // The working directory is switched so the debug log is written into the temporary directory. It
  // is set back at the end.
  QDir::setCurrent(recordDir->path());
  uitest::click(measure->startStopButton());
  advance(3000ms);
  // Before the drop no warning is shown.
  EXPECT_EQ(uitest::findLabel(measure, warning), nullptr);

  // The link is dropped for five seconds of the sensor's model time.
  sensor->dropUntil(sensor->modelTimeSeconds() + 5.0);
  advance(100ms);
  // The banner is found by object name so its visibility can be checked once its text is gone.
  auto* banner = measure->findChild<QWidget*>(QStringLiteral("linkLostWarning"));
  ASSERT_NE(banner, nullptr);
  EXPECT_TRUE(uitest::isShown(banner));
  EXPECT_NE(uitest::findLabel(measure, warning), nullptr);
  EXPECT_NE(uitest::findLabel(measure, QStringLiteral("측정과 기록은 계속됩니다")), nullptr);
  // It stays while the attempts fail, and counts them.
  advance(4000ms);
  EXPECT_TRUE(uitest::isShown(banner));
  // After four more seconds the banner counts reconnection attempts and shows the second.
  EXPECT_NE(uitest::findLabel(measure, QStringLiteral("(2번째 시도)")), nullptr);
  // Taken here so the later comparison proves the clock kept running through the gap.
  const QString elapsed = measure->elapsedLabel()->text();
  EXPECT_TRUE(measure->state()->isRunActive());

  advance(6000ms);
  // Six seconds later the link is back: the banner is hidden and PPG is enabled on the sensor
  // again.
  EXPECT_FALSE(uitest::isShown(banner));
  EXPECT_EQ(uitest::findLabel(measure, warning), nullptr);
  EXPECT_TRUE(sensor->ppgEnabled());
  EXPECT_GT(measure->elapsedLabel()->text(), elapsed);
  // The whole outage is recorded as exactly one gap.
  EXPECT_EQ(measure->state()->gaps().size(), 1u);

  uitest::click(measure->startStopButton());
  advance(3000ms);
  EXPECT_FALSE(measure->state()->isRunActive());
  QDir::setCurrent(previousDir);
}

}  // namespace

#include "ui_flow_test.moc"
