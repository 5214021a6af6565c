// The experiment selection, experiment/event editor and participant screens, on a navigator
// of their own against the local research server: their edge cases and refusals.

#include <gtest/gtest.h>

#include <QLabel>
#include <QLineEdit>
#include <QSettings>
#include <QToolButton>

#include "core/virtual_scheduler.h"
#include "support/server_fixture.h"
#include "ui_helpers.h"
#include "view/measure_exp_info.h"
#include "view/measure_exp_info_new.h"
#include "view/measure_exp_select.h"
#include "view/measure_participant_info.h"
#include "view/widgets/radio_button.h"
#include "view/widgets/swipe_row.h"
#include "view/widgets/time_span_picker.h"
#include "viewModel/exp_info_viewmodel.h"
#include "viewModel/exp_participant_info_viewmodel.h"

using namespace std::chrono_literals;

namespace {

// An empty bottom screen, so tests can check that the navigator came back to it.
class HomeScreen : public Screen {
 public:
  explicit HomeScreen(Navigator& nav) : Screen(nav) {}
};

using Labels = QList<QPair<QString, QString>>;
// Codes 0, 1 and 2 with no gap, as a valid experiment carries them.
const Labels kThreeLabels{{"0", "이벤트 없음"}, {"1", "휴식"}, {"2", "과제"}};

// Each test signs in through the server fixture, registers its own view models and drives the
// screens on a navigator created here.
class ExperimentScreens : public ServerTest {
 protected:
  void SetUp() override {
    ServerTest::SetUp();
    signIn();
    QSettings::setDefaultFormat(QSettings::IniFormat);
    // Settings go to a per-test directory, so locally kept preset times do not carry across tests.
    QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, settingsDir.path());
    // As the main frame and the measurement screen do: registered outside any route.
    auto& registry = ControllerRegistry::instance();
    exp = registry.put(std::make_unique<ExpInfoViewModel>());
    participant = registry.put(std::make_unique<ParticipantInfoViewModel>());
    // The navigator uses the virtual scheduler for its timers, so notice timeouts move only with
    // scheduler.advance.
    nav = std::make_unique<Navigator>(scheduler, registry);
    nav->resize(400, 800);
    nav->show();
    home = nav->push<HomeScreen>();
  }
  void TearDown() override {
    // The navigator and its screens are destroyed, and the pending events run, before the server
    // fixture is torn down.
    nav.reset();
    uitest::settle();
    ServerTest::TearDown();
  }
  template <class S>
  S* top() {
    return qobject_cast<S*>(nav->top());
  }
  QList<QWidget*> listRows() {
    QList<QWidget*> rows;
    if (QWidget* d = nav->topDialog()) {
      for (QWidget* w : d->findChildren<QWidget*>(QStringLiteral("expRow"))) {
        // Hidden rows are left out, so the count reflects what the dialog shows.
        if (!w->isHidden()) rows << w;
      }
    }
    return rows;
  }
  QWidget* rowTitled(const QString& title) {
    for (QWidget* r : listRows()) {
      if (r->findChild<QWidget*>(QStringLiteral("expRowTitle"))->property("text") == title) {
        return r;
      }
    }
    return nullptr;
  }
  void tapOutsideDialog() {
    // A click at (3, 3) of the dialog's parent lands outside the dialog, which closes it.
    QTest::mouseClick(nav->topDialog()->parentWidget(), Qt::LeftButton, {}, QPoint(3, 3));
    uitest::settle();
  }
  template <class W = QWidget>
  QList<W*> shown(QWidget* root, const QString& name) {
    uitest::settle();  // rebuilt rows show from the event loop
    QList<W*> out;
    // An empty name matches every child of type W, which DeletingRowsTheThreeWays uses to get all
    // swipe rows.
    for (W* w : root->findChildren<W*>(name)) {
      if (uitest::isShown(w)) out << w;
    }
    return out;
  }
  // An editor for an experiment loaded from the list with these labels.
  SetExpInfoScreen* loadedEditor(const Labels& labels) {
    // Each label becomes a map with eventName holding the code and explain holding the text, and
    // the experiment is selected under id "9" before the editor opens.
    QList<QVariantMap> maps;
    for (const auto& [code, text] : labels) {
      maps << QVariantMap{{QStringLiteral("eventName"), code}, {QStringLiteral("explain"), text}};
    }
    exp->setSelectedExp(QStringLiteral("9"), QStringLiteral("불러온 실험"), maps);
    auto* s = nav->push<SetExpInfoScreen>();
    uitest::settle();
    return s;
  }
  SetExpInfoNewScreen* newEditor() {
    auto* s = nav->push<SetExpInfoNewScreen>();
    uitest::settle();
    return s;
  }
  void chooseType(ExpInfoEditorScreen* s, const QString& label) {
    uitest::click(uitest::findButton(s, label));
    uitest::settle();
  }
  void clickAdd(ExpInfoEditorScreen* s) {
    auto adds = shown<QToolButton>(s->eventArea(), QStringLiteral("addEventButton"));
    // Exactly one add button is expected to be visible; the test stops if the limit has hidden it.
    ASSERT_EQ(adds.size(), 1);
    uitest::click(adds.first());
    uitest::settle();
  }
  int calls(const QString& method) {
    int n = 0;
    // Counts only requests under the experiments path, so sign-in and other traffic are not
    // included.
    for (const auto& r : server_->requests(QStringLiteral("/experiments/senVix/"))) {
      n += r.method == method;
    }
    return n;
  }
  bool addShown(ExpInfoEditorScreen* s) {
    return !shown<QToolButton>(s->eventArea(), QStringLiteral("addEventButton")).isEmpty();
  }

  QTemporaryDir settingsDir;
  VirtualScheduler scheduler;
  std::unique_ptr<Navigator> nav;
  Screen* home = nullptr;
  ExpInfoViewModel* exp = nullptr;
  ParticipantInfoViewModel* participant = nullptr;
};

TEST_F(ExperimentScreens, ListDialogRowsAreFixedWhenItOpensAndBadRowsAreRefused) {
  // Three experiments: a private one with data type 10, one whose title is null, and one whose
  // labels skip code 1.
  const qint64 a =
      server_->addExperiment(QStringLiteral("kim"), QStringLiteral("실험 A"), kThreeLabels);
  server_->setExperimentField(a, QStringLiteral("isPrivate"), QStringLiteral("1"));
  server_->setExperimentField(a, QStringLiteral("dataType"), QStringLiteral("10"));
  const qint64 untitled = server_->addExperiment(QStringLiteral("kim"), QStringLiteral("x"), {});
  server_->setExperimentField(untitled, QStringLiteral("expTitle"), QJsonValue::Null);
  server_->addExperiment(QStringLiteral("kim"), QStringLiteral("잘못된 라벨"),
                         {{"0", "없음"}, {"2", "건너뜀"}});

  auto* select = nav->push<ExperimentInfoSelectScreen>();
  ASSERT_NE(select, nullptr);
  // Opened before the list arrives: a header and no rows, even once it has arrived.
  select->openExpList();
  ASSERT_NE(nav->topDialog(), nullptr);
  EXPECT_NE(uitest::findLabel(nav->topDialog(), QStringLiteral("실험 목록")), nullptr);
  EXPECT_NE(uitest::findLabel(nav->topDialog(), QStringLiteral("실험을 선택해 주세요")), nullptr);
  // The list has arrived, yet the dialog opened earlier shows no rows because its rows are fixed
  // when it opens.
  ASSERT_TRUE(uitest::waitUntil([&]() { return exp->myExpList().size() == 3; }));
  EXPECT_TRUE(listRows().isEmpty());
  tapOutsideDialog();
  EXPECT_EQ(nav->dialogCount(), 0);
  // Opening the dialog again builds it from the list that is now there.
  uitest::click(uitest::findLabel(select, QStringLiteral("실험 불러오기")));
  ASSERT_EQ(listRows().size(), 3);
  EXPECT_NE(uitest::findLabel(rowTitled(QStringLiteral("실험 A")),
                              QStringLiteral("비공개 실험  Multi-Modal")),
            nullptr);
  QWidget* noTitle = rowTitled(QStringLiteral("실험명"));
  ASSERT_NE(noTitle, nullptr);
  // The untitled experiment is shown as "실험명" and is marked as not selectable.
  EXPECT_FALSE(noTitle->property("selectable").toBool());

  // Refused rows: a notice, the dialog stays, nothing is selected or pushed.
  const struct {
    QString title;
    QString reason;
  } refused[] = {{QStringLiteral("실험명"), QStringLiteral("없는 실험")},
                 {QStringLiteral("잘못된 라벨"), QStringLiteral("범위를 벗어납니다")}};
  for (const auto& r : refused) {
    uitest::click(rowTitled(r.title));
    EXPECT_EQ(nav->currentNoticeTitle(), QStringLiteral("실험 불러오기 오류"));
    EXPECT_TRUE(nav->currentNoticeText().contains(r.reason))
        << nav->currentNoticeText().toStdString();
    // A refused row leaves the selection screen on top and its dialog open.
    EXPECT_EQ(nav->top(), select);
    EXPECT_NE(nav->topDialog(), nullptr);
    EXPECT_TRUE(exp->selectedExpId().isEmpty());
    nav->closeAllNotices();
  }

  // Cancel on the information screen returns to the list dialog, still open.
  uitest::click(rowTitled(QStringLiteral("실험 A")));
  auto* info = top<SetExpInfoScreen>();
  ASSERT_NE(info, nullptr);
  // Choosing a valid row closes the dialog and pushes the information screen.
  EXPECT_EQ(nav->topDialog(), nullptr);
  uitest::click(info->cancelButton());
  uitest::settle();
  EXPECT_EQ(nav->top(), select);
  // Cancel brings back the same dialog object, still listing the three rows.
  EXPECT_EQ(nav->topDialog(), select->listDialog());
  EXPECT_EQ(listRows().size(), 3);

  // The back arrow leaves the selection as it is.
  tapOutsideDialog();
  EXPECT_TRUE(nav->back());
  uitest::settle();
  EXPECT_EQ(nav->top(), home);
  // The choice of "실험 A" made before the cancel stays selected.
  EXPECT_EQ(exp->selectedExpId(), QString::number(a));
}

TEST(ExperimentRowText, AccessAndDataTypeName) {
  // Access text: "0" gives a public experiment, "1" or a missing value a private one; data type 0
  // gives PPG, 10 gives Multi-Modal, and any other value, missing or non-numeric gives nothing
  // after the two spaces.
  const struct {
    std::optional<QString> isPrivate, dataType;
    QString text;
  } cases[] = {
      {"0", "0", "공개 실험  PPG"}, {"1", "10", "비공개 실험  Multi-Modal"},
      {"0", "12", "공개 실험  "},   {std::nullopt, std::nullopt, "비공개 실험  "},
      {"0", "13", "공개 실험  "},   {"0", "-1", "공개 실험  "},
      {"0", "x", "공개 실험  "},
  };
  for (const auto& c : cases) {
    Experiments e;
    e.isPrivate = c.isPrivate;
    e.dataType = c.dataType;
    EXPECT_EQ(ExperimentInfoSelectScreen::accessAndTypeText(e), c.text)
        << c.dataType.value_or("none").toStdString();
  }
}

TEST_F(ExperimentScreens, NewScreenLimitsMapsAndReset) {
  // Event type 2 is set before the screen opens; the new screen sets it back to 0 after its first
  // frame.
  exp->eventTypeSetter(2);
  SetExpInfoNewScreen* s = newEditor();
  EXPECT_EQ(exp->eventType(), 0);  // reset after the first frame
  EXPECT_NE(uitest::findLabel(s, QStringLiteral("이벤트 기록을 사용하지 않습니다.")), nullptr);
  EXPECT_EQ(s->generateDataMap(), (OrderedTextMap{{"0", "이벤트 없음"}}));

  // Presets: at most five; deleting one brings the add button back; all can go.
  chooseType(s, QStringLiteral("사전설정"));
  // Starting from one default preset, four adds reach the limit of five and hide the add button.
  for (int i = 0; i < 4; ++i) clickAdd(s);
  EXPECT_EQ(exp->eventPresets().size(), 5);
  EXPECT_FALSE(addShown(s));
  uitest::click(shown<QToolButton>(s->eventArea(), QStringLiteral("rowDeleteButton")).first());
  uitest::settle();
  EXPECT_TRUE(addShown(s));
  // Replacing the presets renumbers the map from 1 in list order.
  exp->setEventPresets({{"A", "0시 0분 1초", "0시 0분 2초"}, {"B", "0시 0분 3초", "0시 0분 4초"}});
  uitest::settle();
  EXPECT_EQ(s->generateDataMap(), (OrderedTextMap{{"0", "이벤트 없음"}, {"1", "A"}, {"2", "B"}}));
  // Rows are deleted one at a time until no preset is left, which leaves only code 0 in the map.
  while (!exp->eventPresets().isEmpty()) {
    uitest::click(shown<QToolButton>(s->eventArea(), QStringLiteral("rowDeleteButton")).first());
    uitest::settle();
  }
  EXPECT_EQ(s->generateDataMap(), (OrderedTextMap{{"0", "이벤트 없음"}}));

  // Manual entries: at most six; the field texts become the names, without the full stop.
  chooseType(s, QStringLiteral("직접 기록"));
  QList<QLineEdit*> fields = shown<QLineEdit>(s->eventArea(), QStringLiteral("manualEntry"));
  // Two fields: the read-only code 0 entry and one default entry.
  ASSERT_EQ(fields.size(), 2);
  EXPECT_TRUE(fields[0]->isReadOnly());
  clickAdd(s);
  fields = shown<QLineEdit>(s->eventArea(), QStringLiteral("manualEntry"));
  // Each field is cleared first so the typed letter becomes its whole name.
  fields[1]->setText(QString());
  QTest::keyClicks(fields[1], QStringLiteral("X"));
  fields[2]->setText(QString());
  QTest::keyClicks(fields[2], QStringLiteral("Y"));
  EXPECT_EQ(s->generateDataMap(), (OrderedTextMap{{"0", "이벤트 없음"}, {"1", "X"}, {"2", "Y"}}));
  EXPECT_EQ(exp->eventNames(), (QStringList{"이벤트 없음", "X", "Y"}));
  // Three more adds bring the names to six, counting code 0, and the add button disappears.
  for (int i = 0; i < 3; ++i) clickAdd(s);
  EXPECT_EQ(exp->eventNames().size(), 6);
  EXPECT_FALSE(addShown(s));

  // "초기화" → "확인": empty name, no events, one default preset, two default entries.
  s->titleField()->setText(QStringLiteral("이름"));
  // Reset asks for confirmation in a dialog titled "실험 정보 초기화" before clearing anything.
  s->onResetPressed();
  ASSERT_NE(nav->topDialog(), nullptr);
  EXPECT_EQ(nav->topDialog()->property("dialogTitle").toString(),
            QStringLiteral("실험 정보 초기화"));
  uitest::click(uitest::findButton(nav->topDialog(), QStringLiteral("확인")));
  uitest::settle();
  EXPECT_EQ(nav->dialogCount(), 0);
  EXPECT_TRUE(s->titleField()->text().isEmpty());
  EXPECT_EQ(exp->eventType(), 0);
  EXPECT_EQ(exp->eventPresets().size(), 1);
  // After the reset, the manual entries are code 0 and one placeholder entry.
  EXPECT_EQ(s->labelTexts(), (QStringList{"이벤트 없음", "이벤트 설명을 입력하세요"}));

  // "저장" without a name: the notice, and the screen stays.
  uitest::click(s->saveButton());
  EXPECT_EQ(nav->currentNoticeTitle(), QStringLiteral("입력 오류"));
  EXPECT_EQ(nav->currentNoticeText(), QStringLiteral("실험 이름을 입력해주세요."));
  EXPECT_EQ(nav->top(), s);
  // The refused save sent no creation request.
  EXPECT_TRUE(server_->createdExperimentBodies().isEmpty());
}

// Every way of deleting a row gets the same answer: refused entries show the notice for
// their time and stay, the others go.
TEST_F(ExperimentScreens, DeletingRowsTheThreeWays) {
  enum class Way { swipe, control, key };
  const struct {
    bool loaded;
    const char* type;
    int row;
    // Refusal cases: a new editor's code 0 row stays for 3 seconds of notice, and rows of a loaded
    // experiment stay for 5 seconds; a new editor's other manual rows and its presets can be
    // deleted.
    int noticeSeconds;  // 0: deleted
  } cases[] = {
      {false, "직접 기록", 0, 3}, {false, "직접 기록", 1, 0}, {true, "직접 기록", 1, 5},
      {true, "사전설정", 0, 5},   {false, "사전설정", 0, 0},
  };
  // Every case runs once for each way of deleting, on a freshly pushed editor.
  for (Way way : {Way::swipe, Way::control, Way::key}) {
    for (const auto& c : cases) {
      const std::string what = std::string(c.type) + " row " + std::to_string(c.row) +
                               (c.loaded ? " loaded" : " new") + " way " +
                               std::to_string(static_cast<int>(way));
      ExpInfoEditorScreen* s =
          c.loaded ? static_cast<ExpInfoEditorScreen*>(loadedEditor(kThreeLabels)) : newEditor();
      chooseType(s, QString::fromUtf8(c.type));
      // Manual rows are counted through labelTexts and preset rows through eventPresets, according
      // to the type the view model reports.
      const bool manual = exp->eventType() == 2;
      const int before = manual ? s->labelTexts().size() : exp->eventPresets().size();
      QList<SwipeRow*> rows = shown<SwipeRow>(s->eventArea(), QString());
      ASSERT_GT(rows.size(), c.row) << what;
      SwipeRow* row = rows[c.row];
      if (way == Way::swipe) {
        // The press starts 10 pixels inside the right edge and drags left by half the row's width,
        // which must open the swipe before release.
        const QPoint from(row->width() - 10, row->height() / 2);
        QTest::mousePress(row, Qt::LeftButton, {}, from);
        QTest::mouseMove(row, from - QPoint(row->width() / 2, 0));
        EXPECT_GT(row->swipeOffset(), 0) << what;
        QTest::mouseRelease(row, Qt::LeftButton, {}, from - QPoint(row->width() / 2, 0));
      } else if (way == Way::control) {
        uitest::click(row->deleteButton());
      } else {
        row->setFocus();
        QTest::keyClick(row, Qt::Key_Delete);
      }
      uitest::settle();
      const int after = manual ? s->labelTexts().size() : exp->eventPresets().size();
      if (c.noticeSeconds == 0) {
        EXPECT_EQ(after, before - 1) << what;
        EXPECT_FALSE(nav->isNoticeShowing()) << what;
      } else {
        EXPECT_EQ(after, before) << what;
        EXPECT_EQ(nav->currentNoticeTitle(), QStringLiteral("이벤트 삭제 실패")) << what;
        EXPECT_EQ(nav->currentNoticeText(), QStringLiteral("삭제가 허용되지 않습니다.")) << what;
        // One millisecond before the notice time it is still shown, and at the exact time it is
        // gone, which pins the duration.
        scheduler.advance(std::chrono::seconds(c.noticeSeconds) - 1ms);
        EXPECT_TRUE(nav->isNoticeShowing()) << what;
        scheduler.advance(1ms);
        EXPECT_FALSE(nav->isNoticeShowing()) << what;
        if (way == Way::swipe) {
          EXPECT_EQ(row->swipeOffset(), 0) << what;  // sprang back
        }
      }
      nav->closeAllNotices();
      // The editor is popped so the next case starts from the home screen.
      nav->pop();
      uitest::settle();
    }
  }
}

TEST_F(ExperimentScreens, LoadedExperimentLocksItsEntriesAndTimesStayEditable) {
  SetExpInfoScreen* s = loadedEditor(kThreeLabels);
  EXPECT_FALSE(s->isTitleEditable());
  EXPECT_FALSE(s->titleField()->isEnabled());
  // Three loaded labels lock three names; the two presets for codes 1 and 2 are locked.
  EXPECT_EQ(s->lockedNameCount(), 3);
  EXPECT_EQ(s->lockedPresetCount(), 2);
  chooseType(s, QStringLiteral("직접 기록"));
  EXPECT_NE(uitest::findLabel(s, QStringLiteral("최대 5개까지 추가 가능합니다.")), nullptr);
  for (QLineEdit* f : shown<QLineEdit>(s->eventArea(), QStringLiteral("manualEntry"))) {
    EXPECT_TRUE(f->isReadOnly());
  }
  // An entry added after loading is editable, unlike the loaded ones.
  clickAdd(s);
  EXPECT_FALSE(
      shown<QLineEdit>(s->eventArea(), QStringLiteral("manualEntry")).last()->isReadOnly());

  chooseType(s, QStringLiteral("사전설정"));
  for (QLineEdit* f : shown<QLineEdit>(s->eventArea(), QStringLiteral("presetDescription"))) {
    EXPECT_TRUE(f->isReadOnly());
  }
  // 1 hour 30 minutes in the start wheel shows at once; an end before the start turns red.
  QLineEdit* start = shown<QLineEdit>(s->eventArea(), QStringLiteral("presetStart")).first();
  uitest::click(start);
  auto* picker = nav->topDialog()->findChild<TimeSpanPicker*>();
  ASSERT_NE(picker, nullptr);
  EXPECT_EQ(nav->topDialog()->property("dialogTitle").toString(),
            QStringLiteral("이벤트 시작 시간"));
  // Setting the wheels updates the field and the stored preset at once, without closing the
  // dialog.
  picker->hours()->setValue(1);
  picker->minutes()->setValue(30);
  EXPECT_EQ(start->text(), QStringLiteral("1시 30분 0초"));
  EXPECT_EQ(exp->eventPresets()[0][1], QStringLiteral("1시 30분 0초"));
  // The end is still earlier than 1 hour 30 minutes, so the start field turns red.
  EXPECT_TRUE(start->property("endBeforeStart").toBool());
  tapOutsideDialog();
  QLineEdit* end = shown<QLineEdit>(s->eventArea(), QStringLiteral("presetEnd")).first();
  uitest::click(end);
  // An end of 2 hours puts the interval back in order and clears the red mark.
  nav->topDialog()->findChild<TimeSpanPicker*>()->hours()->setValue(2);
  EXPECT_FALSE(start->property("endBeforeStart").toBool());
  tapOutsideDialog();

  // "저장" keeps the times on this computer for this experiment.
  uitest::click(s->saveButton());
  uitest::settle();
  EXPECT_EQ(nav->top(), home);
  EXPECT_EQ(exp->selectedEventList(),
            (OrderedTextMap{{"0", "이벤트 없음"}, {"1", "휴식"}, {"2", "과제"}}));
  exp->setEventPresets({{"휴식", "0시 0분 0초", "0시 0분 0초"}});
  // The times saved with the experiment replace the zeroed ones, while the name stays.
  exp->restorePresetTimes();
  EXPECT_EQ(exp->eventPresets()[0], (QStringList{"휴식", "1시 30분 0초", "2시 0분 0초"}));
}

// "저장" on the new screen: one creation however often it is pressed; a failure keeps the
// previous experiment, closes the screens and says why.
TEST_F(ExperimentScreens, CreatingAnExperiment) {
  // A previous experiment is selected, so a failed creation can be seen to leave it in place.
  exp->setSelectedExpforNew(QStringLiteral("1"), QStringLiteral("이전 실험"));
  const struct {
    std::optional<fakeserver::Fault> fault;
    // Delay only slows the creation by 300 ms, so it still succeeds; Status answers 500 and Drop
    // gives no answer.
    QString notice;  // empty: created
  } cases[] = {
      {fakeserver::Fault::Delay, QString()},
      {fakeserver::Fault::Status, QStringLiteral("서버가 실험 생성을 거부했습니다.")},
      {fakeserver::Fault::Drop, QStringLiteral("서버의 응답이 없습니다.")},
  };
  for (const auto& c : cases) {
    server_->clearRequests();
    auto* select = nav->push<ExperimentInfoSelectScreen>();
    // The list is asked first; the fault is for the creation.
    ASSERT_TRUE(uitest::waitUntil([&]() { return calls("GET") == 1; }));
    fakeserver::FaultSpec f;
    // Every case names a failure kind, so the optional always has a value.
    f.kind = *c.fault;
    f.pathPrefix = QStringLiteral("/experiments/senVix/");
    f.status = 500;
    f.body = "{}";
    f.delay = 300ms;
    server_->addFault(f);
    uitest::click(uitest::findLabel(select, QStringLiteral("새 실험 생성")));
    auto* s = top<SetExpInfoNewScreen>();
    ASSERT_NE(s, nullptr);
    uitest::settle();
    s->titleField()->setText(QStringLiteral("새 실험"));
    // Three presses while the first request is pending must send a single POST.
    for (int i = 0; i < 3; ++i) s->onSavePressed();
    EXPECT_TRUE(s->isSaving());
    ASSERT_TRUE(uitest::waitUntil([&]() { return nav->top() == home; }));
    EXPECT_EQ(calls("POST"), 1);
    // Depth 1 means both the new-experiment screen and the selection screen are gone, leaving only
    // home.
    EXPECT_EQ(nav->depth(), 1);
    if (c.notice.isEmpty()) {
      EXPECT_EQ(exp->selectedExpTitle(), QStringLiteral("새 실험"));
      EXPECT_FALSE(nav->isNoticeShowing());
    } else {
      EXPECT_EQ(exp->selectedExpId(), QStringLiteral("1")) << c.notice.toStdString();
      EXPECT_EQ(exp->selectedExpTitle(), QStringLiteral("이전 실험"));
      EXPECT_EQ(nav->currentNoticeTitle(), QStringLiteral("실험 생성 실패"));
      EXPECT_EQ(nav->currentNoticeText(), c.notice);
    }
    // The previous experiment is selected again so every case starts from the same selection.
    exp->setSelectedExpforNew(QStringLiteral("1"), QStringLiteral("이전 실험"));
    nav->closeAllNotices();
    server_->clearFaults();
  }
}

TEST_F(ExperimentScreens, ParticipantForm) {
  auto* s = nav->push<SetPInfoScreen>();
  EXPECT_TRUE(s->nameField()->text().isEmpty());
  EXPECT_TRUE(s->ageField()->text().isEmpty());
  EXPECT_EQ(s->selectedGender(), 0);
  // The age field keeps digits only, so "3a4-" becomes "34".
  QTest::keyClicks(s->ageField(), QStringLiteral("3a4-"));
  EXPECT_EQ(s->ageField()->text(), QStringLiteral("34"));
  // "여" then "취소": nothing changes.
  uitest::click(uitest::findButton(s, QStringLiteral("여")));
  uitest::click(uitest::findButton(s, QStringLiteral("취소")));
  uitest::settle();
  EXPECT_EQ(participant->gender(), 0);

  const struct {
    QString name, age;
    bool nameError, ageError;
    int storedAge;
  } cases[] = {
      {"", "30", true, false, 0},           {"P", "", false, true, 0},
      {"P", "99999999999", false, true, 0},  // does not fit an int
      {"   ", "5", false, false, 5},         // blanks count as a name
      {"P-002", "0", false, false, 0},
  };
  for (const auto& c : cases) {
    s = nav->push<SetPInfoScreen>();
    s->nameField()->setText(c.name);
    s->ageField()->setText(c.age);
    uitest::click(uitest::findButton(s, QStringLiteral("저장")));
    uitest::settle();
    if (c.nameError || c.ageError) {
      EXPECT_EQ(uitest::isShown(s->nameError()), c.nameError) << c.name.toStdString();
      EXPECT_EQ(uitest::isShown(s->ageError()), c.ageError) << c.age.toStdString();
      EXPECT_EQ(nav->top(), s);
      EXPECT_NE(uitest::findLabel(s, QStringLiteral("필수 항목입니다.")), nullptr);
      nav->pop();
      uitest::settle();
    } else {
      EXPECT_EQ(nav->top(), home);
      EXPECT_EQ(participant->participantId(), c.name);
      EXPECT_EQ(participant->age(), c.storedAge);
    }
  }
  // Age 0 was stored: the next opening shows the field empty.
  s = nav->push<SetPInfoScreen>();
  EXPECT_EQ(s->nameField()->text(), QStringLiteral("P-002"));
  // The name is kept from the last save while an age of 0 shows as an empty field.
  EXPECT_TRUE(s->ageField()->text().isEmpty());
}

}  // namespace
