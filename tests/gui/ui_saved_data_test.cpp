// The saved-data screens against the project's research server on 127.0.0.1: the list with
// each recording's server state, upload with its dialogs, details and deletion.

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMenu>
#include <QTemporaryDir>
#include <QToolButton>

#include "core/virtual_scheduler.h"
#include "service/database_helper.h"
#include "support/server_fixture.h"
#include "ui_helpers.h"
#include "view/bt_data_list.h"
#include "view/tab_data_list.h"

using namespace std::chrono_literals;
using testsupport::spinUntil;

namespace {

// Each test gets its own temporary data directory, a database reached through SENVIX_DATA_DIR, one
// experiment on the fake server, a signIn() session and a shown 400×800 Navigator. The Navigator
// is driven by the fixture's VirtualScheduler.
class SavedData : public ServerTest {
 protected:
  // The steps run in order: HTTP limits, data directory, database reset, experiment, sign-in, then
  // the Navigator.
  void SetUp() override {
    ServerTest::SetUp();
    // Room for the delayed upload answer on a busy machine.
    HttpLimits roomy;
    roomy.inactivity = std::chrono::seconds(5);
    roomy.deadline = std::chrono::seconds(8);
    roomy.slowAnswerWait = std::chrono::seconds(10);
    // These limits must be set before any screen sends a request, because the upload test delays
    // its answer by 900 ms.
    HttpClient::setDefaultLimits(roomy);
    // A fatal failure here makes gtest skip the test body, so no test runs without its temporary
    // directory.
    ASSERT_TRUE(dir_.isValid());
    qputenv("SENVIX_DATA_DIR", dir_.filePath(QStringLiteral("data")).toUtf8());
    // Closing after SENVIX_DATA_DIR is set means the next DatabaseHelper use starts without a
    // connection left by an earlier test.
    DatabaseHelper::closeConnection();
    // The experiment knows labels "0" and "1" only. The first test depends on this, because a run
    // that adds label "2" must send just that label.
    expId_ = server_->addExperiment(QStringLiteral("kim"), QStringLiteral("수면 실험"),
                                    {{QStringLiteral("0"), QStringLiteral("이벤트 없음")},
                                     {QStringLiteral("1"), QStringLiteral("휴식")}});
    signIn();
    nav_ = std::make_unique<Navigator>(scheduler_, ControllerRegistry::instance());
    nav_->resize(400, 800);
    nav_->show();
  }
  // This undoes SetUp from the top down. The Navigator goes first and settle() runs its deferred
  // deletes before the database is closed.
  void TearDown() override {
    nav_.reset();
    uitest::settle();
    DatabaseHelper::closeConnection();
    qunsetenv("SENVIX_DATA_DIR");
    ServerTest::TearDown();
  }

  // The files a run leaves (raw, HR, HRV) and its catalogue row for the signed-in user.
  qint64 addRun(const QString& stamp, const QString& expId = {},
                const QString& eventInfo = QStringLiteral(R"({"0":"이벤트 없음","1":"휴식"})"),
                double fileSize = 0.01) {
    // Only the raw file's name and path go into the catalogue row. The HR and HRV files sit beside
    // it under the same stamp.
    const QString raw = dir_.filePath(QStringLiteral("Senvix_raw_") + stamp + ".csv");
    for (const QString& name :
         {QStringLiteral("Senvix_raw_"), QStringLiteral("HR_"), QStringLiteral("HRV_")}) {
      QFile f(dir_.filePath(name + stamp + ".csv"));
      EXPECT_TRUE(f.open(QIODevice::WriteOnly));
      // Each file gets a header and one sample, which matches dataRowCount = 1.
      f.write("Record Time,PPG\n0.00,1.0\n");
    }
    fileData d;
    // 931.48 s shows as "00:15:31" in the list (931 = 15·60 + 31) and as "931 초" in the details
    // dialog.
    d.duration = 931.48;
    // An empty expId falls back to the fixture's experiment. The failure test passes "999", which
    // the server was never given.
    d.expId = expId.isEmpty() ? QString::number(expId_) : expId;
    d.expTitle = QStringLiteral("수면 실험");
    // The subject id comes from the stamp's last two characters, for example "20241024_065221"
    // gives "P-21".
    d.subjectId = QStringLiteral("P-") + stamp.right(2);
    d.gender = QStringLiteral("여");
    d.age = QStringLiteral("26");
    d.createdDate = QStringLiteral("2024-10-24");
    d.fileName = QFileInfo(raw).fileName();
    d.filePath = raw;
    d.fileSize = fileSize;
    d.eventInfo = eventInfo;
    d.dataRowCount = 1;
    d.eventCount = QStringLiteral(R"([{"0":1,"1":0}])");
    d.user = userId_;
    // The returned row id is what the list's uploadingId() is compared against.
    return DatabaseHelper().insert(d);
  }

  // This waits until the list holds exactly `rows` rows and the last one is visible. If it times
  // out, it prints the row count and the server log lines. When rows is 0, only the count is
  // checked.
  SavedDataList* openTab(int rows) {
    auto* screen = nav_->push<DataListScreen>();
    EXPECT_NE(screen, nullptr);
    EXPECT_TRUE(spinUntil([&] {
      SavedDataList* list = screen->list();
      return list->rowCount() == rows && (rows == 0 || list->row(rows - 1)->isVisible());
    })) << screen->list()->rowCount()
        << lines_.join('\n').toStdString();
    return screen->list();
  }

  // Only the topmost dialog is checked, so this returns null if another dialog is stacked above
  // the one with that title.
  QWidget* dialogTitled(const QString& title) {
    QWidget* top = nav_->topDialog();
    return top && top->property("dialogTitle").toString() == title ? top : nullptr;
  }

  // ASSERT_NE here returns only from this helper. The calling test goes on, and its own later
  // checks fail.
  void confirmUpload(SavedDataList* list, int row) {
    uitest::click(list->uploadButton(row));
    QWidget* dialog = dialogTitled(QStringLiteral("데이터 업로드"));
    ASSERT_NE(dialog, nullptr);
    uitest::click(uitest::findButton(dialog, QStringLiteral("확인")));
  }

  // These are the requests the fake server received on the upload path. Each call builds a new
  // list.
  QList<fakeserver::ReceivedRequest> uploads() {
    return server_->requests(QStringLiteral("/data_connection/uploadFile/"));
  }

  // The directory is created with the fixture and removed when the fixture is destroyed, together
  // with every run file a test wrote.
  QTemporaryDir dir_;
  VirtualScheduler scheduler_;
  std::unique_ptr<Navigator> nav_;
  qint64 expId_ = 0;
};

// This run adds label "2", which the server's experiment lacks, so the upload should carry only
// that label.
TEST_F(SavedData, BothScreensListTheRecordingAndUploadSendsOnlyNewLabels) {
  addRun(QStringLiteral("20241024_065221"), {},
         QStringLiteral(R"({"0":"이벤트 없음","1":"휴식","2":"과제"})"));
  SavedDataList* list = openTab(1);
  QWidget* row = list->row(0);
  EXPECT_NE(uitest::findLabel(row, QStringLiteral("20241024_065221")), nullptr);
  EXPECT_NE(uitest::findLabel(row, QStringLiteral("00:15:31")), nullptr);
  EXPECT_FALSE(list->uploadButton(0)->property("uploaded").toBool());
  EXPECT_TRUE(list->uploadButton(0)->isEnabled());

  // The same recording on the "파일 관리" page.
  auto* page = nav_->push<BtDataListScreen>();
  ASSERT_NE(page, nullptr);
  // The second screen reads the same catalogue row.
  ASSERT_TRUE(spinUntil([&] { return page->list()->rowCount() == 1; }));
  EXPECT_TRUE(page->list()->uploadButton(0)->isEnabled());
  // Popping returns to the first list, whose pointers are still used below.
  nav_->pop();
  uitest::settle();

  uitest::click(list->uploadButton(0));
  QWidget* confirm = dialogTitled(QStringLiteral("데이터 업로드"));
  ASSERT_NE(confirm, nullptr);
  EXPECT_NE(
      uitest::findLabel(
          confirm, QStringLiteral("\"수면 실험\" 실험으로 해당 데이터를 업로드 하시겠습니까?")),
      nullptr);
  uitest::click(uitest::findButton(confirm, QStringLiteral("확인")));
  // The button is null-checked on each poll, because the button at row 0 may be null before the
  // upload ends.
  ASSERT_TRUE(spinUntil([&] {
    return list->uploadButton(0) && list->uploadButton(0)->property("uploaded").toBool();
  }));
  EXPECT_FALSE(list->uploadButton(0)->isEnabled());
  // After success the button is disabled, its marker is hidden and no dialog is left open.
  EXPECT_FALSE(list->isUploadMarkerShown(0));
  EXPECT_EQ(nav_->dialogCount(), 0);

  // Only the raw file reaches the server, not the HR or HRV files.
  EXPECT_EQ(server_->fileList(expId_),
            QStringList{QStringLiteral("Senvix_raw_20241024_065221.csv")});
  ASSERT_EQ(uploads().size(), 1);
  QString eventLabel;
  const auto received = uploads();  // the loop below must not run over a temporary
  for (const auto& part : received.first().parts) {
    if (part.name == QLatin1String("eventLabel")) eventLabel = QString::fromUtf8(part.content);
  }
  EXPECT_EQ(eventLabel, QStringLiteral(R"({"2":"과제"})"));
  // The catalogue keeps the full event list.
  EXPECT_TRUE(
      DatabaseHelper().getDatas(userId_).first().eventInfo.contains(QStringLiteral("휴식")));
}

// The delayed upload answer keeps the first upload running while the test tries a second one,
// re-confirms the first and deletes a row.
TEST_F(SavedData, OneUploadAtATimeTrackedByRecording) {
  addRun(QStringLiteral("20241024_070001"));
  const qint64 second = addRun(QStringLiteral("20241024_070002"));
  SavedDataList* list = openTab(2);
  server_->addFault(
      {fakeserver::Fault::Delay, QStringLiteral("/data_connection/uploadFile/"), 1, 0, {}, 900ms});

  confirmUpload(list, 1);
  ASSERT_TRUE(spinUntil([&] { return list->isUploadMarkerShown(1); }));

  // Another recording while this one uploads: "업로드 오류"; its "확인" closes the dialogs and
  // stays on the list.
  uitest::click(list->uploadButton(0));
  uitest::click(
      uitest::findButton(dialogTitled(QStringLiteral("데이터 업로드")), QStringLiteral("확인")));
  QWidget* busy = dialogTitled(QStringLiteral("업로드 오류"));
  ASSERT_NE(busy, nullptr);
  EXPECT_NE(uitest::findLabel(busy, QStringLiteral("현재 다른 업로드가 진행중 입니다.")), nullptr);
  // The depth is recorded so the test can show that the busy dialog's "확인" pops no screen.
  const int depth = nav_->depth();
  uitest::click(uitest::findButton(busy, QStringLiteral("확인")));
  EXPECT_EQ(nav_->dialogCount(), 0);
  EXPECT_EQ(nav_->depth(), depth);

  // The running recording confirmed again: ignored, the marker stays.
  confirmUpload(list, 1);
  EXPECT_EQ(nav_->dialogCount(), 0);
  EXPECT_TRUE(list->isUploadMarkerShown(1));

  // Deleting the row above moves the running recording to row 0, and its marker with it.
  list->showDeleteDialog(0);
  uitest::click(
      uitest::findButton(dialogTitled(QStringLiteral("파일 삭제")), QStringLiteral("확인")));
  ASSERT_TRUE(spinUntil([&] { return list->rowCount() == 1; }));
  EXPECT_EQ(list->dataListViewModel()->uploadingId(), second);
  EXPECT_TRUE(list->isUploadMarkerShown(0));

  // This waits out the delayed answer to the one upload that was started.
  ASSERT_TRUE(spinUntil([&] { return list->uploadButton(0)->property("uploaded").toBool(); }));
  EXPECT_FALSE(list->isUploadMarkerShown(0));
  EXPECT_EQ(uploads().size(), 1) << "one upload of the running recording, not two";
}

// The server reports a total of 2995.0 and this run is 10.0 in size. The test expects the storage
// error dialog and no file request.
TEST_F(SavedData, StorageLimitShowsTheStorageDialogAndSendsNothing) {
  server_->setTotalSizeLiteral("2995.0");
  addRun(QStringLiteral("20241024_080000"), {}, QStringLiteral(R"({"0":"이벤트 없음"})"), 10.0);
  SavedDataList* list = openTab(1);
  confirmUpload(list, 0);
  ASSERT_TRUE(spinUntil([&] { return dialogTitled(QStringLiteral("데이터 업로드 오류")); }));
  EXPECT_NE(uitest::findLabel(nav_->topDialog(), QStringLiteral("저장소 용량이 부족합니다.")),
            nullptr);
  // A refused upload still clears the upload in progress, which frees the button.
  ASSERT_TRUE(spinUntil([&] { return !list->dataListViewModel()->uploadingId(); }));
  EXPECT_TRUE(uploads().isEmpty());
  EXPECT_TRUE(list->uploadButton(0)->isEnabled());
}

// Row 0 names an experiment the server lacks. Row 1 is tried after the server stops. Each failure
// shows its own dialog and clears the upload in progress.
TEST_F(SavedData, FailuresEndInTheirDialogsAndKeepTheButton) {
  addRun(QStringLiteral("20241024_090000"), QStringLiteral("999"));
  addRun(QStringLiteral("20241024_090001"));
  SavedDataList* list = openTab(2);

  confirmUpload(list, 0);
  ASSERT_TRUE(spinUntil([&] { return dialogTitled(QStringLiteral("데이터 업로드 오류")); }));
  EXPECT_NE(uitest::findLabel(nav_->topDialog(),
                              QStringLiteral("해당 실험이 데이터 허브에 존재하지 않습니다.")),
            nullptr);
  // The first error dialog must be closed, or dialogTitled would see it on top instead of the next
  // one.
  nav_->closeAllDialogs();

  server_->stop();
  confirmUpload(list, 1);
  ASSERT_TRUE(spinUntil([&] { return dialogTitled(QStringLiteral("네트워크 오류")); }));
  EXPECT_NE(
      uitest::findLabel(nav_->topDialog(), QStringLiteral("네트워크 연결이 원활하지 않습니다.")),
      nullptr);
  EXPECT_FALSE(list->dataListViewModel()->uploadingId().has_value());
  EXPECT_TRUE(list->uploadButton(1)->isEnabled());
}

// Beside the run, the test adds two files that share its stamp but have another prefix or
// extension. Deleting must remove those as well, while the other run keeps its three files.
TEST_F(SavedData, DetailsAndDeleteRemoveTheRowAndAllFilesOfTheRun) {
  addRun(QStringLiteral("20241024_100000"));
  addRun(QStringLiteral("20241024_100001"));
  // Files a later version adds beside the run; another run's files stay.
  for (const QString& name : {QStringLiteral("Senvix_counts_20241024_100000.csv"),
                              QStringLiteral("Senvix_raw_20241024_100000.json")}) {
    QFile f(dir_.filePath(name));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
  }
  SavedDataList* list = openTab(2);

  // Action 0 of the row menu opens the details and action 1 opens the deletion dialog.
  list->openRowMenu(0);
  ASSERT_TRUE(list->rowMenu()->isVisible());
  list->rowMenu()->actions().at(0)->trigger();
  QWidget* details = dialogTitled(QStringLiteral("데이터 상세 정보"));
  ASSERT_NE(details, nullptr);
  EXPECT_NE(uitest::findLabel(details, QStringLiteral("931 초")), nullptr);
  EXPECT_NE(uitest::findLabel(details, QStringLiteral("피험자 식별번호")), nullptr);
  uitest::click(uitest::findButton(details, QStringLiteral("확인")));
  EXPECT_EQ(nav_->dialogCount(), 0);

  // The menu is hidden before it is reopened for the second action.
  list->rowMenu()->hide();
  list->openRowMenu(0);
  list->rowMenu()->actions().at(1)->trigger();
  QWidget* remove = dialogTitled(QStringLiteral("파일 삭제"));
  ASSERT_NE(remove, nullptr);
  uitest::click(uitest::findButton(remove, QStringLiteral("확인")));
  ASSERT_TRUE(spinUntil([&] { return list->rowCount() == 1; }));
  EXPECT_EQ(QDir(dir_.path()).entryList({QStringLiteral("*20241024_100000*")}, QDir::Files),
            QStringList{});
  EXPECT_EQ(QDir(dir_.path()).entryList({QStringLiteral("*20241024_100001*")}, QDir::Files).size(),
            3);
}

// The experiment list fails with status 500 for a while. Until it loads, the screen shows progress
// and lists no rows, even though the catalogue holds one run.
TEST_F(SavedData, RowsWaitForTheExperimentList) {
  addRun(QStringLiteral("20241024_110000"));
  server_->addFault({fakeserver::Fault::Status, QStringLiteral("/experiments/senVix/"), 5, 500,
                     QByteArray("{}"), 0ms});
  auto* screen = nav_->push<DataListScreen>();
  ASSERT_TRUE(spinUntil([&] { return screen->list()->isProgressShown(); }));
  EXPECT_EQ(screen->list()->rowCount(), 0);
  EXPECT_EQ(SavedDataList::setRegExp(QStringLiteral("notes.csv")), QString());
}

}  // namespace
