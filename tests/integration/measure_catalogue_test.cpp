// A signed-in run ends with its catalogue row on a real SQLite file.

#include <gtest/gtest.h>

#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include "core/server_settings.h"
#include "service/database_helper.h"
#include "service/token_service.h"
#include "support/fake_research_server.h"
#include "support/measure_rig.h"
#include "support/task_runner.h"
#include "viewModel/exp_info_viewmodel.h"
#include "viewModel/exp_participant_info_viewmodel.h"
#include "viewModel/tab_data_list_viewmodel.h"
#include "viewModel/user_viewmodel.h"

using testsupport::MeasureRig;

namespace {

// Fixture with an in-memory token store, a fake research server holding the account "kim", and the
// command-line server URL pointed at that server. TearDown clears the URL again.
class MeasureCatalogue : public ::testing::Test {
 protected:
  void SetUp() override {
    tokenService::useMemoryStore();
    ASSERT_TRUE(server_.start());
    userId_ = server_.addAccount("kim", "pass-1234", "kim@example.org");
    serverSettings::setCommandLineServerUrl(server_.baseUrl());
  }
  void TearDown() override { serverSettings::setCommandLineServerUrl(QString()); }

  // Signs in for real (HTTP on loopback), then makes the screen state, which reads the user.
  void signIn(MeasureRig& rig) {
    // The registry owns the UserViewModel; signing in fetches the user over HTTP on loopback
    // before the screen state is made.
    auto* user = rig.registry.put(std::make_unique<UserViewModel>());
    testsupport::wait(user->getUser("kim", "pass-1234"));
    ASSERT_FALSE(user->userList().isEmpty());
  }

  void chooseExperimentAndParticipant(MeasureRig& rig, const QString& participant) {
    // Experiment "17" gets three labels, matching the eventInfo expected in the catalogue row.
    rig.exp->setSelectedExp("17", "스트레스 과제",
                            {{{"eventName", "0"}, {"explain", "이벤트 없음"}},
                             {{"eventName", "1"}, {"explain", "휴식"}},
                             {{"eventName", "2"}, {"explain", "과제"}}});
    rig.exp->setSelectedEventList({{"0", "이벤트 없음"}, {"1", "휴식"}, {"2", "과제"}});
    rig.exp->eventTypeSetter(2);
    // Here participant gender code 1 with age 29 ends up in the row as "여" and "29".
    rig.registry.find<ParticipantInfoViewModel>()->setPInfo(participant, 1, 29);
  }

  fakeserver::FakeResearchServer server_;
  qint64 userId_ = 0;
};

TEST_F(MeasureCatalogue, ASignedInRunEndsWithItsRow) {
  // The fixed start time gives the file name Senvix_raw_20240305_142501.csv and the created date
  // 2024-03-05.
  MeasureRig rig(QDateTime(QDate(2024, 3, 5), QTime(14, 25, 1)), false);
  signIn(rig);
  rig.makeState();
  EXPECT_EQ(rig.state->currentUserId(), userId_);
  EXPECT_FALSE(rig.state->isInfoComplete());
  chooseExperimentAndParticipant(rig, "P-01");
  EXPECT_TRUE(rig.state->isInfoComplete());

  EXPECT_EQ(rig.state->pressStartStop(), MeasureScreenState::ControlAction::Started);
  rig.advance(0.15);
  rig.feed(50, testsupport::restingPulse());
  // The run lasts 3 s under event 0, then 27 s under event 1, for 30 s in total.
  rig.advance(3.0);
  rig.state->_eventSetter(1);
  rig.advance(27.0);
  EXPECT_EQ(rig.state->pressStartStop(), MeasureScreenState::ControlAction::StoppedWithCatalogue);
  rig.advance(0.15);
  EXPECT_FALSE(rig.state->isRunActive());

  const QList<fileData> rows = DatabaseHelper().getDatas(userId_);
  ASSERT_EQ(rows.size(), 1);
  const fileData& row = rows[0];
  EXPECT_EQ(row.duration, 30.0);
  // 30 s gives 1500 rows, that is 50 rows per second.
  EXPECT_EQ(row.dataRowCount, 1500);
  EXPECT_EQ(row.expId, "17");
  EXPECT_EQ(row.expTitle, "스트레스 과제");
  EXPECT_EQ(row.subjectId, "P-01");
  EXPECT_EQ(row.gender, "여");
  EXPECT_EQ(row.age, "29");
  EXPECT_EQ(row.createdDate, "2024-03-05");
  EXPECT_EQ(row.fileName, "Senvix_raw_20240305_142501.csv");
  EXPECT_EQ(row.filePath, rig.folder.path() + "/Senvix_raw_20240305_142501.csv");
  // Read after the file was closed: every row is in it.
  EXPECT_EQ(row.fileSize, QFileInfo(row.filePath).size() / 1048576.0);
  // The file holds two lines before the 1500 data rows.
  EXPECT_EQ(MeasureRig::lines(row.filePath).size(), 2 + 1500);
  EXPECT_EQ(row.eventInfo, R"({"0":"이벤트 없음","1":"휴식","2":"과제"})");
  EXPECT_EQ(row.user, userId_);
  const QJsonArray counts = QJsonDocument::fromJson(row.eventCount->toUtf8()).array();
  ASSERT_EQ(counts.size(), 1);
  const QJsonObject c = counts[0].toObject();
  // All six event keys appear, even those with no rows.
  EXPECT_EQ(c.keys(), (QStringList{"0", "1", "2", "3", "4", "5"}));
  // 3 s × 50 = 150 rows under event 0, and 27 s × 50 = 1350 under event 1; together they make
  // 1500.
  EXPECT_EQ(c["0"].toInt(), 150);
  EXPECT_EQ(c["1"].toInt(), 1350);
  EXPECT_EQ(c["0"].toInt() + c["1"].toInt(), *row.dataRowCount);
  // The saved-data list of the user was reloaded.
  EXPECT_EQ(rig.registry.find<DataListViewModel>()->fileDataList().size(), 1);
}

// The operator stops and at once leaves the tab (or the frame goes): the run still sends its
// last commands and adds its row.
TEST_F(MeasureCatalogue, AStopOutlivesTheScreenThatStartedIt) {
  MeasureRig rig(QDateTime(QDate(2024, 3, 5), QTime(14, 25, 1)), false);
  signIn(rig);
  rig.makeState();
  chooseExperimentAndParticipant(rig, "P-02");
  rig.feed(50, testsupport::restingPulse());
  EXPECT_EQ(rig.state->pressStartStop(), MeasureScreenState::ControlAction::Started);
  rig.advance(5.15);
  rig.commands.clear();
  EXPECT_EQ(rig.state->pressStartStop(), MeasureScreenState::ControlAction::StoppedWithCatalogue);
  rig.advance(0.02);
  // The state is handed off 0.02 s after the stop; the remaining second of virtual time must still
  // send the commands and write the row.
  MeasureScreenState::retire(std::move(rig.state));
  rig.advance(1.0);
  QStringList sent;
  for (const auto& c : rig.commands) sent << c.second;
  // These are the commands sent after the stop, in order; the earlier ones were cleared before
  // pressing stop.
  EXPECT_EQ(sent, (QStringList{"\nSET BPM 0\n", "\nset ppg_enable 0\n", "\nSET BPM 0\n"}));
  const QList<fileData> rows = DatabaseHelper().getDatas(userId_);
  ASSERT_EQ(rows.size(), 1);
  EXPECT_EQ(rows[0].subjectId, "P-02");
  EXPECT_EQ(MeasureRig::lines(rows[0].filePath).size(), 2 + *rows[0].dataRowCount);
}

TEST_F(MeasureCatalogue, SignedInWithoutAParticipantCannotStart) {
  MeasureRig rig(QDateTime(QDate(2024, 3, 5), QTime(14, 25, 1)), false);
  signIn(rig);
  rig.makeState();
  // An empty participant id keeps the run from starting, and no command is sent.
  chooseExperimentAndParticipant(rig, "");
  EXPECT_EQ(rig.state->pressStartStop(), MeasureScreenState::ControlAction::NeedsInfo);
  rig.advance(1.0);
  EXPECT_FALSE(rig.state->isRunActive());
  EXPECT_TRUE(rig.commands.isEmpty());
}

TEST_F(MeasureCatalogue, WithoutSignInTheRunIsRecordedButNotCatalogued) {
  // The default rig is not signed in, so the stop reports Stopped rather than
  // StoppedWithCatalogue.
  MeasureRig rig;
  chooseExperimentAndParticipant(rig, "P-02");
  rig.registry.find<ParticipantInfoViewModel>()->setPInfo("", 0, 0);
  EXPECT_EQ(rig.state->pressStartStop(), MeasureScreenState::ControlAction::Started);
  rig.advance(3.15);
  EXPECT_EQ(rig.state->pressStartStop(), MeasureScreenState::ControlAction::Stopped);
  rig.advance(0.15);
  EXPECT_FALSE(rig.state->isRunActive());
  EXPECT_FALSE(rig.state->rawFileName().isEmpty());
  // The raw file was named, but no catalogue row exists, neither under user 0 nor under the
  // account's id.
  EXPECT_TRUE(DatabaseHelper().getDatas(0).isEmpty());
  EXPECT_TRUE(DatabaseHelper().getDatas(userId_).isEmpty());
}

}  // namespace
