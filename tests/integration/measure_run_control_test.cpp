// The run as the operator's controls see it: the stop belongs to the run (it completes when the
// screen lets go of the state), the first second of a run ignores the stop control, the battery
// level outlives a rebuilt screen, and the recording state the run card shows.

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QFile>
#include <QPointer>
#include <QSignalSpy>

#include "bluetooth/ble_controller.h"
#include "bluetooth/ble_uuids.h"
#include "bluetooth/frame_encoder.h"
#include "support/measure_rig.h"

using testsupport::MeasureRig;

namespace {

QStringList texts(const QList<QPair<qint64, QString>>& commands) {
  QStringList out;
  for (const auto& c : commands) out << c.second;
  return out;
}

void deleteLaterNow() {
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

// The screen lets go of its state at different moments of a run; every time the stop sequence
// runs to its end: both "SET BPM 0", "set ppg_enable 0", the timers cancelled, the files closed
// with every row, and only then is the state deleted.
TEST(MeasureRunControl, ARetiredStateFinishesItsStop) {
  struct Case {
    const char* name;
    bool stopFirst;       // the operator pressed stop before the screen went
    double beforeRetire;  // seconds between that press and the screen going
  } cases[] = {{"running", false, 0.0}, {"just after stop", true, 0.0}, {"mid stop", true, 0.12}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    MeasureRig rig;
    rig.feed(50, testsupport::restingPulse());
    rig.start();
    rig.advance(3.0);
    rig.commands.clear();
    const QString raw = rig.state->rawFilePath();
    if (c.stopFirst) rig.state->stopSequence(false);
    rig.advance(c.beforeRetire);
    QPointer<MeasureScreenState> run(rig.state.get());
    QSignalSpy stopped(run.data(), &MeasureScreenState::runStopped);
    MeasureScreenState::retire(std::move(rig.state));
    ASSERT_FALSE(run.isNull());  // a run still under way keeps its state
    EXPECT_FALSE(rig.ble->isMeasuring());
    rig.advance(0.2);
    EXPECT_EQ(stopped.count(), 1);
    EXPECT_EQ(texts(rig.commands),
              (QStringList{"\nSET BPM 0\n", "\nset ppg_enable 0\n", "\nSET BPM 0\n"}));
    deleteLaterNow();
    EXPECT_TRUE(run.isNull());
    EXPECT_EQ(rig.scheduler.pendingCount(), 1u);  // only the feed is left
    // Every second handed on before the stop is in the file (the third one at 3.0 s).
    EXPECT_EQ(MeasureRig::lines(raw).size(), 2 + 150);
  }
}

TEST(MeasureRunControl, AnIdleStateIsDeletedAtOnceAndStopThenAnswersAtOnce) {
  MeasureRig rig;
  int done = 0;
  rig.state->stopThen([&done] { ++done; });
  EXPECT_EQ(done, 1);
  QPointer<MeasureScreenState> run(rig.state.get());
  MeasureScreenState::retire(std::move(rig.state));
  EXPECT_TRUE(run.isNull());
}

TEST(MeasureRunControl, StopThenJoinsAStopUnderWay) {
  MeasureRig rig;
  rig.start();
  rig.advance(2.0);
  rig.state->stopSequence(false);
  int done = 0;
  rig.state->stopThen([&done] { ++done; });
  rig.advance(0.1);
  EXPECT_EQ(done, 0);
  rig.advance(0.05);
  EXPECT_EQ(done, 1);
  EXPECT_EQ(texts(rig.commands).count("\nset ppg_enable 0\n"), 1);
}

// A double click on play must not end the run it started.
TEST(MeasureRunControl, TheFirstSecondOfARunIgnoresTheStopControl) {
  MeasureRig rig;
  QSignalSpy enabled(rig.state.get(), &MeasureScreenState::isControlEnabledChanged);
  EXPECT_EQ(rig.state->pressStartStop(), MeasureScreenState::ControlAction::Started);
  EXPECT_FALSE(rig.state->isControlEnabled());
  EXPECT_EQ(rig.state->pressStartStop(), MeasureScreenState::ControlAction::Busy);
  rig.advance(0.15);
  ASSERT_TRUE(rig.state->isRunActive());
  EXPECT_FALSE(rig.state->isControlEnabled());
  rig.advance(0.15);  // the second click of a double click
  EXPECT_EQ(rig.state->pressStartStop(), MeasureScreenState::ControlAction::Busy);
  rig.advance(0.84);
  EXPECT_EQ(rig.state->pressStartStop(), MeasureScreenState::ControlAction::Busy);
  EXPECT_TRUE(rig.state->isRunActive());
  rig.advance(0.01);  // one second after the run became active
  EXPECT_TRUE(rig.state->isControlEnabled());
  EXPECT_EQ(rig.state->pressStartStop(), MeasureScreenState::ControlAction::Stopped);
  EXPECT_FALSE(rig.state->isControlEnabled());  // while the stop sequence waits
  rig.advance(0.15);
  EXPECT_FALSE(rig.state->isRunActive());
  EXPECT_TRUE(rig.state->isControlEnabled());
  // A start right after a stop is not held back.
  EXPECT_EQ(rig.state->pressStartStop(), MeasureScreenState::ControlAction::Started);
  EXPECT_GE(enabled.count(), 4);
}

TEST(MeasureRunControl, TheBatteryLevelOutlivesTheScreenState) {
  MeasureRig rig;
  EXPECT_FALSE(rig.state->hasBatteryLevel());
  // A battery frame while idle: the screen follows it at once.
  rig.ble->_handleIncomingData(QLatin1String(kDataCharacteristicUuid), encodeBatteryFrame(83, 1));
  EXPECT_TRUE(rig.state->hasBatteryLevel());
  EXPECT_EQ(rig.state->batteryPercent(), 85);
  // A tab switch rebuilds the screen and its state: the level is still known.
  rig.state.reset();
  rig.makeState();
  EXPECT_TRUE(rig.state->hasBatteryLevel());
  EXPECT_EQ(rig.state->batteryPercent(), 85);
  // During a run the battery timer decides, every 10 s.
  rig.start();
  rig.ble->_handleIncomingData(QLatin1String(kDataCharacteristicUuid), encodeBatteryFrame(42, 1));
  EXPECT_EQ(rig.state->batteryPercent(), 85);
  rig.advance(10.0);
  EXPECT_EQ(rig.state->batteryPercent(), 40);
  rig.stop();
}

TEST(MeasureRunControl, TheRunCardSeesTheRawFileGrowAndTheRecordingStop) {
  MeasureRig rig;
  EXPECT_FALSE(rig.state->isRecording());
  EXPECT_EQ(rig.state->rawFileBytes(), 0);
  rig.feed(50, testsupport::restingPulse());
  rig.start();
  EXPECT_TRUE(rig.state->isRecording());
  rig.advance(2.0);
  const qint64 early = rig.state->rawFileBytes();
  rig.advance(2.0);
  EXPECT_GT(rig.state->rawFileBytes(), early);
  rig.stop();
  EXPECT_FALSE(rig.state->isRecording());
  EXPECT_EQ(rig.state->rawFileBytes(), QFile(rig.state->rawFilePath()).size());
}

TEST(MeasureRunControl, AnUnwritableFolderIsReportedAndNothingIsRecorded) {
  MeasureRig rig;
  QFile blocker(rig.folder.path() + "/not-a-folder");
  ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
  blocker.close();
  rig.state->setRecordFolderOverride(blocker.fileName() + "/Senvix Files");
  QSignalSpy error(rig.state.get(), &MeasureScreenState::recordingErrorChanged);
  rig.start();
  EXPECT_EQ(error.count(), 1);
  EXPECT_FALSE(rig.state->recordingError().isEmpty());
  EXPECT_TRUE(rig.state->isRunActive());
  EXPECT_FALSE(rig.state->isRecording());
  EXPECT_EQ(rig.state->rawFileBytes(), 0);
  rig.stop();
}

}  // namespace
