// A signed-in researcher runs an experiment end to end through the screens, against the local
// research server with the demo account and the simulated sensor on the virtual clock:
// experiment, events, participant, a run, and the raw file and catalogue row it leaves.

#include <gtest/gtest.h>

#include <QFile>
#include <QInputMethodEvent>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLineEdit>
#include <QSettings>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QTemporaryDir>
#include <QToolButton>

#include <QCoro/QCoroTask>

#include "bluetooth/sensor_central.h"
#include "bluetooth/simulated_sensor.h"
#include "core/server_settings.h"
#include "core/virtual_scheduler.h"
#include "measurement/measure_screen_state.h"
#include "service/database_helper.h"
#include "service/token_service.h"
#include "support/fake_research_server.h"
#include "ui_helpers.h"
#include "view/bluetooth_search_result.h"
#include "view/bluetooth_start.h"
#include "view/contents_frame.h"
#include "view/measure_charts.h"
#include "view/measure_exp_info.h"
#include "view/measure_exp_info_new.h"
#include "view/measure_exp_select.h"
#include "view/measure_participant_info.h"
#include "view/my_app.h"
#include "view/sign_in.h"
#include "view/tab_measure.h"
#include "view/widgets/dashboard_card.h"
#include "view/widgets/time_span_picker.h"
#include "viewModel/exp_info_viewmodel.h"

using namespace std::chrono_literals;

namespace {

// Korean text arrives through the input method, as when typed on a Hangul keyboard.
void typeKorean(QWidget* field, const QString& text) {
  QInputMethodEvent commit;
  commit.setCommitString(text);
  QCoreApplication::sendEvent(field, &commit);
}

// One data line of a raw file as readRaw parses it: the first cell as the time in seconds and the
// last cell, trimmed, as the event code.
struct RawRow {
  double time;
  QString code;
};

// Each test gets a fresh temporary home, an in-memory token store, a fake research server holding
// the demo account and its data, and a simulated sensor whose samples move only with the virtual
// scheduler.
class ExperimentRun : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(home.isValid());
    // HOME, USERPROFILE and SENVIX_DATA_DIR all point at the temporary directory, so the files a
    // run writes land there, which is where catalogue() looks for dataList.db.
    qputenv("HOME", home.path().toUtf8());
    qputenv("USERPROFILE", home.path().toUtf8());
    qputenv("SENVIX_DATA_DIR", home.path().toUtf8());
    // Closed before the data directory is used, so the helper's next connection is opened with the
    // paths set above.
    DatabaseHelper::closeConnection();
    QSettings::setDefaultFormat(QSettings::IniFormat);
    // Settings are written as INI files under the temporary home, so preset times saved by one
    // test cannot show up in another.
    QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, home.path());
    tokenService::useMemoryStore();
    // waitFor blocks until the clearing task finishes, so no token is left over when sign-in
    // starts.
    QCoro::waitFor(tokenService::clearTokens());
    // Kept so the catalogue row's user column can be compared with the account the run was made
    // under.
    demoUserId = server.addAccount(QStringLiteral("demo"), QStringLiteral("senvix-demo"),
                                   QStringLiteral("demo@senvix.example"));
    server.addDemoData();
    ASSERT_TRUE(server.start());
    // The app under test talks to the fake server's URL rather than any configured one.
    serverSettings::setCommandLineServerUrl(server.baseUrl());
    // The sensor is built on the test's scheduler, so its sample stream and connection timing
    // follow advance().
    sensor = new SimulatedSensor(scheduler);
    // Registered as the default central so the search screen finds this sensor when the scan runs.
    setDefaultSensorCentral(sensor);
    window = std::make_unique<QWidget>();
    window->resize(400, 800);
    // Attaching the root screen gives the MyApp whose navigator every helper below reads through
    // nav.
    app = attachRootScreen(window.get(), &scheduler);
    window->show();
    nav = &app->navigator();
  }
  void TearDown() override {
    uitest::closeWindowAndSensor(window, scheduler, sensor);
    // Cleared so the fake server's URL does not carry into a later test.
    serverSettings::setCommandLineServerUrl(QString());
    DatabaseHelper::closeConnection();
    // Drops the "check" connection that catalogue() registers; the QSqlDatabase handles it
    // returned are already out of scope by now.
    QSqlDatabase::removeDatabase(QStringLiteral("check"));
  }

  // Moves the virtual clock; sensor samples, scans and timers advance only through this call.
  void advance(std::chrono::milliseconds d) { uitest::advance(scheduler, d); }
  template <class S>
  S* top() {
    // Null when the top screen is of another type, which the helpers use as "that screen has not
    // appeared".
    return qobject_cast<S*>(nav->top());
  }

  // Sign in as the demo user, find and connect the simulated sensor: the measurement tab.
  MeasureScreen* signInAndConnect() {
    auto* signIn = top<MyHomePage>()->signInScreen();
    uitest::click(uitest::findButton(signIn, QStringLiteral("로그인하기")));
    signIn->idField()->setText(QStringLiteral("demo"));
    signIn->passwordField()->setText(QStringLiteral("senvix-demo"));
    uitest::click(uitest::findButton(signIn, QStringLiteral("로그인")));
    // Sign-in is a round trip to the fake server, so the search screen is polled for rather than
    // expected at once.
    if (!uitest::waitUntil([&]() { return top<BlueToothSearchScreen>() != nullptr; }))
      return nullptr;
    uitest::click(uitest::findButton(top<BlueToothSearchScreen>(), QStringLiteral("장비 찾기")));
    // Three seconds of virtual time for the scan to list the simulated sensor; the second advance
    // below is for the connection to finish.
    advance(3000ms);
    auto* result = top<BluetoothSearchResultScreen>();
    if (!result || !result->itemFor(QStringLiteral("SIM-0001"))) return nullptr;
    uitest::click(result->itemFor(QStringLiteral("SIM-0001")));
    advance(3000ms);
    auto* frame = top<ContentsFrameScreen>();
    // qobject_cast yields null if the frame's current tab is not the measurement screen.
    return frame ? qobject_cast<MeasureScreen*>(frame->currentTabScreen()) : nullptr;
  }

  ExperimentInfoSelectScreen* openExperimentCard(MeasureScreen* measure) {
    uitest::click(measure->findChild<DashboardCard*>(QStringLiteral("expCard")));
    auto* select = top<ExperimentInfoSelectScreen>();
    // Waits for the experiment list to arrive, because a list dialog opened before it arrives
    // stays without rows.
    if (select) uitest::waitUntil([&]() { return !exp()->myExpList().isEmpty(); });
    return select;
  }

  // A row of the open list dialog by its title.
  QWidget* listRow(const QString& title) {
    if (!nav->topDialog()) return nullptr;
    for (QWidget* t : nav->topDialog()->findChildren<QWidget*>(QStringLiteral("expRowTitle"))) {
      // The title label is matched by its text property, and its parent, the whole row, is what
      // gets clicked.
      if (t->property("text").toString() == title) return t->parentWidget();
    }
    return nullptr;
  }

  // Sets a preset time through its time dialog: the seconds wheel turned with the Down key.
  void setTimeByDialog(QLineEdit* field, int seconds) {
    uitest::click(field);
    ASSERT_NE(nav->topDialog(), nullptr);
    auto* picker = nav->topDialog()->findChild<TimeSpanPicker*>();
    ASSERT_NE(picker, nullptr);
    // One Down key per second from the wheel's current value to the target, e.g. from 0 to 3 takes
    // three presses.
    for (int i = picker->seconds()->value(); i < seconds; ++i) {
      QTest::keyClick(picker->seconds(), Qt::Key_Down);
    }
    // The field follows the wheel while the dialog is still open.
    EXPECT_EQ(field->text(), QStringLiteral("0시 0분 %1초").arg(seconds));
    // A click at (3, 3) of the dialog's parent lands outside the dialog and closes it.
    QTest::mouseClick(nav->topDialog()->parentWidget(), Qt::LeftButton, {}, QPoint(3, 3));
    EXPECT_EQ(nav->topDialog(), nullptr);
  }

  void enterParticipant(MeasureScreen* measure) {
    // Fills the participant form with name P-001, the "여" gender button and age 34; saving should
    // return to the contents frame.
    uitest::click(measure->findChild<DashboardCard*>(QStringLiteral("participantCard")));
    auto* p = top<SetPInfoScreen>();
    ASSERT_NE(p, nullptr);
    QTest::keyClicks(p->nameField(), QStringLiteral("P-001"));
    uitest::click(uitest::findButton(p, QStringLiteral("여")));
    QTest::keyClicks(p->ageField(), QStringLiteral("34"));
    uitest::click(uitest::findButton(p, QStringLiteral("저장")));
    uitest::settle();
    ASSERT_NE(top<ContentsFrameScreen>(), nullptr);
  }

  void stopRun(MeasureScreen* measure) {
    // Connected before the stop click so the catalogue signal cannot be emitted before anyone
    // listens; catalogued takes the signal's argument.
    bool catalogued = false;
    QObject::connect(measure->state(), &MeasureScreenState::catalogueStepFinished,
                     [&](bool added) { catalogued = added; });
    uitest::click(measure->startStopButton());
    // One second of virtual time for the last samples and the stop to go through before the
    // catalogue step is awaited.
    advance(1000ms);
    ASSERT_TRUE(uitest::waitUntil([&]() { return catalogued; }));
    ASSERT_FALSE(measure->state()->isRunActive());
  }

  // Returns an empty list when the file cannot be opened.
  static QList<RawRow> readRaw(const QString& path) {
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) return {};
    QList<RawRow> rows;
    const QList<QByteArray> lines = f.readAll().split('\n');
    for (const QByteArray& line : lines) {
      const QList<QByteArray> cells = line.split(',');
      bool ok = false;
      const double t = cells.value(0).toDouble(&ok);
      // Lines whose first cell is not a number, or with fewer than 12 cells, are skipped; trimming
      // the last cell also drops a trailing carriage return.
      if (!ok || cells.size() < 12) continue;  // record-time line, header, end
      rows.append({t, QString::fromUtf8(cells.last().trimmed())});
    }
    return rows;
  }

  // The catalogue rows as stored in dataList.db, read on a connection of our own.
  QList<QSqlRecord> catalogue() {
    // The "check" connection is added on the first call and reused after that, so calling
    // catalogue() twice in a test works.
    QSqlDatabase db =
        QSqlDatabase::contains(QStringLiteral("check"))
            ? QSqlDatabase::database(QStringLiteral("check"))
            : QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("check"));
    db.setDatabaseName(QDir(home.path()).filePath(QStringLiteral("dataList.db")));
    EXPECT_TRUE(db.open());
    QSqlQuery q(db);
    // Every column is selected so tests can read fields by name from each record.
    EXPECT_TRUE(q.exec(QStringLiteral("SELECT * FROM dataList")));
    QList<QSqlRecord> out;
    while (q.next()) out.append(q.record());
    return out;
  }

  // The view model is looked up in the registry each time rather than cached in the fixture.
  ExpInfoViewModel* exp() { return ControllerRegistry::instance().find<ExpInfoViewModel>(); }

  // Declared first, so the temporary directory outlives every other member; members are destroyed
  // in reverse order.
  QTemporaryDir home;
  fakeserver::FakeResearchServer server;
  qint64 demoUserId = 0;
  VirtualScheduler scheduler;
  SimulatedSensor* sensor = nullptr;
  // Declared after the scheduler, so the window and its screens are destroyed before the scheduler
  // they use.
  std::unique_ptr<QWidget> window;
  MyApp* app = nullptr;
  Navigator* nav = nullptr;
};

TEST_F(ExperimentRun, LoadedExperimentWithPresetEvents) {
  MeasureScreen* measure = signInAndConnect();
  ASSERT_NE(measure, nullptr);
  ExperimentInfoSelectScreen* select = openExperimentCard(measure);
  ASSERT_NE(select, nullptr);

  // Loading opens the list dialog; the demo data provides the "데모 실험" row.
  uitest::click(uitest::findLabel(select, QStringLiteral("실험 불러오기")));
  QWidget* row = listRow(QStringLiteral("데모 실험"));
  ASSERT_NE(row, nullptr);
  uitest::click(row);
  auto* info = top<SetExpInfoScreen>();
  ASSERT_NE(info, nullptr);
  EXPECT_EQ(info->titleField()->text(), QStringLiteral("데모 실험"));
  // A loaded experiment's title cannot be edited.
  EXPECT_FALSE(info->titleField()->isEnabled());

  uitest::click(uitest::findButton(info, QStringLiteral("사전설정")));
  uitest::settle();
  const QList<QLineEdit*> starts =
      info->eventArea()->findChildren<QLineEdit*>(QStringLiteral("presetStart"));
  const QList<QLineEdit*> ends =
      info->eventArea()->findChildren<QLineEdit*>(QStringLiteral("presetEnd"));
  // The demo experiment carries two labels besides code 0, so the preset editor shows two start
  // and two end fields.
  ASSERT_EQ(starts.size(), 2);
  ASSERT_EQ(ends.size(), 2);
  // Event 1 runs from 3 to 5 seconds and event 2 from 8 to 9 seconds.
  setTimeByDialog(starts[0], 3);
  setTimeByDialog(ends[0], 5);
  setTimeByDialog(starts[1], 8);
  setTimeByDialog(ends[1], 9);
  uitest::click(info->saveButton());
  uitest::settle();
  ASSERT_NE(top<ContentsFrameScreen>(), nullptr);
  EXPECT_EQ(nav->dialogCount(), 0);
  EXPECT_EQ(exp()->selectedExpTitle(), QStringLiteral("데모 실험"));
  EXPECT_NE(uitest::findLabel(measure, QStringLiteral("데모 실험")), nullptr);

  enterParticipant(measure);
  EXPECT_NE(uitest::findLabel(measure, QStringLiteral("P-001")), nullptr);

  uitest::click(measure->startStopButton());
  // Twelve seconds of virtual time cover both preset intervals with margin.
  advance(12000ms);
  ASSERT_TRUE(measure->state()->isRunActive());
  stopRun(measure);

  const QList<RawRow> rows = readRaw(measure->state()->rawFilePath());
  // At 0.02 seconds a row, as the duration check below assumes, twelve seconds give about 600
  // rows, well over 500.
  ASSERT_GT(rows.size(), 500);
  int ones = 0, twos = 0;
  for (const RawRow& r : rows) {
    // Both interval ends are inclusive: a row at exactly 3.0 or 5.0 carries code 1.
    const QString expected = r.time >= 3.0 && r.time <= 5.0   ? QStringLiteral("1")
                             : r.time >= 8.0 && r.time <= 9.0 ? QStringLiteral("2")
                                                              : QStringLiteral("0");
    ASSERT_EQ(r.code, expected) << "row at " << r.time;
    ones += r.code == QLatin1String("1");
    twos += r.code == QLatin1String("2");
  }
  // With rows every 0.02 seconds, 3.0 through 5.0 inclusive is 2.0 / 0.02 + 1 = 101 rows, and 8.0
  // through 9.0 is 1.0 / 0.02 + 1 = 51.
  EXPECT_EQ(ones, 101);
  EXPECT_EQ(twos, 51);

  const QList<QSqlRecord> rowsInCatalogue = catalogue();
  ASSERT_EQ(rowsInCatalogue.size(), 1);
  const QSqlRecord& c = rowsInCatalogue.first();
  EXPECT_EQ(c.value(QStringLiteral("user")).toLongLong(), demoUserId);
  EXPECT_EQ(c.value(QStringLiteral("expId")).toString(), exp()->selectedExpId());
  EXPECT_EQ(c.value(QStringLiteral("expTitle")).toString(), QStringLiteral("데모 실험"));
  EXPECT_EQ(c.value(QStringLiteral("subjectId")).toString(), QStringLiteral("P-001"));
  EXPECT_EQ(c.value(QStringLiteral("gender")).toString(), QStringLiteral("여"));
  EXPECT_EQ(c.value(QStringLiteral("age")).toString(), QStringLiteral("34"));
  // The catalogue's row count must match the data lines readRaw kept.
  EXPECT_EQ(c.value(QStringLiteral("dataRowCount")).toInt(), rows.size());
  // The duration is the row count times 0.02 seconds, e.g. 600 rows give 12.0 seconds, within
  // 0.005.
  EXPECT_NEAR(c.value(QStringLiteral("duration")).toDouble(), rows.size() * 0.02, 0.005);
  EXPECT_EQ(QJsonDocument::fromJson(c.value(QStringLiteral("eventInfo")).toByteArray()).object(),
            (QJsonObject{{QStringLiteral("0"), QStringLiteral("이벤트 없음")},
                         {QStringLiteral("1"), QStringLiteral("휴식")},
                         {QStringLiteral("2"), QStringLiteral("과제")}}));
  // eventCount is stored as a JSON array whose first element is the object of counts by code.
  const QJsonObject counts =
      QJsonDocument::fromJson(c.value(QStringLiteral("eventCount")).toByteArray())
          .array()
          .first()
          .toObject();
  EXPECT_EQ(counts.value(QStringLiteral("1")).toInt(), ones);
  EXPECT_EQ(counts.value(QStringLiteral("2")).toInt(), twos);

  // The preset times stay on this computer: loading the experiment again brings them back.
  select = openExperimentCard(measure);
  ASSERT_NE(select, nullptr);
  uitest::click(uitest::findLabel(select, QStringLiteral("실험 불러오기")));
  uitest::click(listRow(QStringLiteral("데모 실험")));
  ASSERT_NE(top<SetExpInfoScreen>(), nullptr);
  // The times set through the dialogs come back from local storage, not from the server.
  EXPECT_EQ(
      exp()->eventPresets(),
      (QList<EventPreset>{
          {QStringLiteral("휴식"), QStringLiteral("0시 0분 3초"), QStringLiteral("0시 0분 5초")},
          {QStringLiteral("과제"), QStringLiteral("0시 0분 8초"), QStringLiteral("0시 0분 9초")}}));

  // The measurement screen shows an interval that ends before it starts in red, like the editor.
  exp()->setEventPresets(
      {{QStringLiteral("휴식"), QStringLiteral("0시 0분 9초"), QStringLiteral("0시 0분 5초")},
       {QStringLiteral("과제"), QStringLiteral("0시 0분 8초"), QStringLiteral("0시 0분 9초")}});
  uitest::settle();
  QList<bool> red;
  // Only fields that carry the endBeforeStart property are collected, in the order findChildren
  // returns them.
  for (QLineEdit* f : measure->findChildren<QLineEdit*>()) {
    if (f->property("endBeforeStart").isValid()) red.append(f->property("endBeforeStart").toBool());
  }
  // The first preset ends at 5 seconds but starts at 9, so its start and end fields are red; the
  // second is in order.
  EXPECT_EQ(red, (QList<bool>{true, true, false, false}));
}

TEST_F(ExperimentRun, NewExperimentWithManualEventsByKeys) {
  MeasureScreen* measure = signInAndConnect();
  ASSERT_NE(measure, nullptr);
  ExperimentInfoSelectScreen* select = openExperimentCard(measure);
  ASSERT_NE(select, nullptr);
  uitest::click(uitest::findLabel(select, QStringLiteral("새 실험 생성")));
  auto* editor = top<SetExpInfoNewScreen>();
  ASSERT_NE(editor, nullptr);
  uitest::settle();
  editor->titleField()->setFocus();
  // The title gets its text through the input method, after focus, as a Hangul keyboard would
  // deliver it.
  typeKorean(editor->titleField(), QStringLiteral("키 실험"));
  uitest::click(uitest::findButton(editor, QStringLiteral("직접 기록")));
  uitest::settle();
  uitest::click(editor->eventArea()->findChild<QToolButton*>(QStringLiteral("addEventButton")));
  uitest::settle();
  const QList<QLineEdit*> fields =
      editor->eventArea()->findChildren<QLineEdit*>(QStringLiteral("manualEntry"));
  // The first manual field is the fixed "이벤트 없음" entry, so the two names go into fields 1 and 2.
  ASSERT_EQ(fields.size(), 3);
  const QStringList names{QStringLiteral("휴식"), QStringLiteral("과제")};
  for (int i = 0; i < 2; ++i) {
    fields[i + 1]->setFocus();
    // Selecting all lets the committed text replace the field's default text.
    fields[i + 1]->selectAll();
    typeKorean(fields[i + 1], names[i]);
  }
  uitest::click(editor->saveButton());
  ASSERT_TRUE(uitest::waitUntil([&]() { return top<ContentsFrameScreen>() != nullptr; }));
  EXPECT_FALSE(nav->isNoticeShowing());
  EXPECT_EQ(exp()->selectedExpTitle(), QStringLiteral("키 실험"));
  const QString newId = exp()->selectedExpId();
  // Exactly one creation request reached the server.
  ASSERT_EQ(server.createdExperimentBodies().size(), 1);
  EXPECT_EQ(exp()->eventNames(), (QStringList{QStringLiteral("이벤트 없음"), names[0], names[1]}));

  enterParticipant(measure);
  uitest::click(measure->startStopButton());
  // The first two seconds are recorded with code 0, before any key is pressed.
  advance(2000ms);
  ASSERT_TRUE(measure->state()->isRunActive());
  // Key n marks event n while the measurement tab has the focus; 7 has no button.
  measure->setFocus();
  QTest::keyClick(measure, Qt::Key_1);
  EXPECT_EQ(measure->state()->selectedRecordEvent(), 1);
  bool markerShown = false;
  // The marker may reach the chart late, so it is looked for over three seconds in 100 ms steps;
  // this also sets event 1 to about three seconds.
  for (int i = 0; i < 30; ++i) {
    advance(100ms);
    for (const ChartEventMarker& m : measure->ppgChart()->visibleEventMarkers()) {
      markerShown = markerShown || m.code == QLatin1String("1");
    }
  }
  EXPECT_TRUE(markerShown);
  QTest::keyClick(measure, Qt::Key_2);
  advance(3000ms);
  // Key 7 has no event, so the selected event stays 2.
  QTest::keyClick(measure, Qt::Key_7);
  EXPECT_EQ(measure->state()->selectedRecordEvent(), 2);
  QTest::keyClick(measure, Qt::Key_0);
  EXPECT_EQ(measure->state()->selectedRecordEvent(), 0);
  // Two more seconds with code 0 after the last key.
  advance(2000ms);
  stopRun(measure);

  // The rows carry 0, then 1, then 2, then 0 again, in unbroken runs.
  const QList<RawRow> rows = readRaw(measure->state()->rawFilePath());
  QStringList runs;
  QMap<QString, int> perCode;
  for (const RawRow& r : rows) {
    // Consecutive equal codes collapse into one entry, so a code that appears again after another
    // code adds a second entry.
    if (runs.isEmpty() || runs.last() != r.code) runs << r.code;
    ++perCode[r.code];
  }
  EXPECT_EQ(runs, (QStringList{"0", "1", "2", "0"}));
  // Three seconds at 50 rows a second give 150 rows, allowed to be off by 50.
  EXPECT_NEAR(perCode.value("1"), 150, 50);  // about three seconds of rows each
  EXPECT_NEAR(perCode.value("2"), 150, 50);

  const QList<QSqlRecord> rowsInCatalogue = catalogue();
  ASSERT_EQ(rowsInCatalogue.size(), 1);
  EXPECT_EQ(rowsInCatalogue.first().value(QStringLiteral("expId")).toString(), newId);
  EXPECT_EQ(rowsInCatalogue.first().value(QStringLiteral("expTitle")).toString(),
            QStringLiteral("키 실험"));
  EXPECT_EQ(QJsonDocument::fromJson(
                rowsInCatalogue.first().value(QStringLiteral("eventInfo")).toByteArray())
                .object(),
            (QJsonObject{{QStringLiteral("0"), QStringLiteral("이벤트 없음")},
                         {QStringLiteral("1"), names[0]},
                         {QStringLiteral("2"), names[1]}}));

  // The new experiment is on the server and loads again (it has no labels there).
  select = openExperimentCard(measure);
  ASSERT_NE(select, nullptr);
  // Two experiments: the demo one and the one just created.
  ASSERT_TRUE(uitest::waitUntil([&]() { return exp()->myExpList().size() == 2; }));
  uitest::click(uitest::findLabel(select, QStringLiteral("실험 불러오기")));
  QWidget* row = listRow(QStringLiteral("키 실험"));
  ASSERT_NE(row, nullptr);
  uitest::click(row);
  ASSERT_NE(top<SetExpInfoScreen>(), nullptr);
  EXPECT_FALSE(nav->isNoticeShowing());
  EXPECT_EQ(exp()->selectedExpId(), newId);
  // Loaded from the server, the experiment has only the code 0 name, since its labels were not
  // stored there.
  EXPECT_EQ(exp()->eventNames(), QStringList{QStringLiteral("이벤트 없음")});
}

}  // namespace
