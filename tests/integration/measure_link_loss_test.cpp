// A sensor link lost during a run, on the virtual clock with the simulated sensor: the run goes
// on, the link is tried again with growing waits, and on its return the sensor is subscribed
// and set up again; the loss is kept as a gap in the run, the sidecar and the debug log.

#include <gtest/gtest.h>

#include <QDir>
#include <QTemporaryDir>

#include <cmath>

#include "bluetooth/ble_controller.h"
#include "bluetooth/ble_uuids.h"
#include "bluetooth/simulated_sensor.h"
#include "core/controller_registry.h"
#include "core/virtual_scheduler.h"
#include "measurement/headless_run.h"
#include "measurement/measure_screen_state.h"
#include "measurement/run_sidecar.h"
#include "support/measure_rig.h"
#include "support/test_support.h"

using testsupport::MeasureRig;

namespace {

std::optional<recording::RunSidecar> readSidecar(const QString& path) {
  QString error;
  auto sidecar = recording::RunSidecar::fromJson(testsupport::readFile(path), &error);
  EXPECT_TRUE(sidecar.has_value()) << path.toStdString() << ": " << error.toStdString();
  return sidecar;
}

constexpr double kDropAt = 10.5;  // model seconds: mid-way between two get-data ticks
constexpr std::int64_t kConnectDelayMs = 400;

class LinkLoss : public ::testing::Test {
 protected:
  // The sensor drops at kDropAt and can be reached again from `returnAt` (never when absent).
  void startRun(std::optional<double> returnAt) {
    SimulatedSensorConfig config;
    config.seed = 5;
    config.physiology.hrSchedule = {{0, 72}};
    config.dropConnectionAt = kDropAt;
    config.dropReturnAt = returnAt;
    config.connectDelaySeconds = kConnectDelayMs / 1000.0;
    sensor = std::make_unique<SimulatedSensor>(clock, config);
    ble = registry.put(std::make_unique<BleController>(sensor.get()));
    ASSERT_TRUE(connectSensor(*ble, sensor->device(), driver));
    state = std::make_unique<MeasureScreenState>(clock, registry);
    state->setRecordFolderOverride(folder.path());
    QObject::connect(&state->linkKeeper(), &RunLinkKeeper::retrying,
                     [this](int) { attemptsAtMs.push_back(clock.elapsedMs()); });
    QObject::connect(state.get(), &MeasureScreenState::isLinkLostChanged, [this] {
      if (state->isLinkLost()) lostAtMs = clock.elapsedMs();
    });
    QObject::connect(state.get(), &MeasureScreenState::gapRecorded, [this] {
      gapAtMs = clock.elapsedMs();
      rowsAtGap = state->rawRowCount();
      sidecarAtGap = readSidecar(state->sidecarFilePath());
    });
    state->startSequence();
    ASSERT_TRUE(driver.runUntil([&] { return state->isRunActive(); }, 1000));
  }

  void stopRun() {
    stopAtMs = clock.elapsedMs();
    state->stopSequence(false);
    ASSERT_TRUE(driver.runUntil([&] { return !state->isRunActive(); }, 2000));
  }

  // The trimmed commands the sensor received from index `from` on.
  QStringList commandsFrom(qsizetype from) const { return sensor->receivedCommands().mid(from); }

  // Every raw row is whole and the times follow each other without a gap.
  void expectContiguousRows() const {
    const QStringList raw = MeasureRig::lines(state->rawFilePath());
    ASSERT_EQ(raw.size(), 2 + state->rawRowCount());
    for (qsizetype i = 2; i < raw.size(); ++i) {
      const QStringList f = raw[i].split(',');
      ASSERT_EQ(f.size(), 12) << i;
      ASSERT_EQ(f[0], QString::number((i - 2) * 0.02, 'f', 2)) << i;
    }
  }

  void SetUp() override {
    previousDir = QDir::currentPath();
    QDir::setCurrent(logDir.path());
  }
  void TearDown() override {
    state.reset();
    // The stop's last writes and the disconnect end on the clock, not in a destructor.
    if (ble) {
      EXPECT_TRUE(closeSensorLink(*ble, driver));
    }
    QDir::setCurrent(previousDir);
  }
  QString debugLog() const {
    return QString::fromUtf8(testsupport::readFile(logDir.filePath("debug_log.txt")));
  }

  VirtualScheduler clock{QDateTime(QDate(2024, 3, 5), QTime(14, 25, 1))};
  ClockDriver driver{clock, &clock};
  // The sensor outlives the controller that talks to it.
  std::unique_ptr<SimulatedSensor> sensor;
  ControllerRegistry registry;
  BleController* ble = nullptr;
  QTemporaryDir folder, logDir;
  QString previousDir;
  std::unique_ptr<MeasureScreenState> state;

  std::vector<std::int64_t> attemptsAtMs;
  std::int64_t lostAtMs = -1, gapAtMs = -1, stopAtMs = -1;
  int rowsAtGap = -1;
  std::optional<recording::RunSidecar> sidecarAtGap;
};

TEST(RunLinkKeeper, WaitsDoubleFromOneSecondUpToThirty) {
  const std::pair<int, std::int64_t> cases[] = {{1, 1000},  {2, 2000},  {3, 4000},  {4, 8000},
                                                {5, 16000}, {6, 30000}, {7, 30000}, {40, 30000}};
  for (const auto& [attempt, ms] : cases) {
    EXPECT_EQ(RunLinkKeeper::retryWait(attempt).count(), ms) << attempt;
  }
}

TEST_F(LinkLoss, ADroppedLinkComesBackAndTheRunGoesOnWithOneGap) {
  startRun(20.0);
  const std::int64_t runStartMs = clock.elapsedMs();
  driver.runUntil([&] { return state->isLinkLost(); }, 20000);
  ASSERT_EQ(lostAtMs, static_cast<std::int64_t>(kDropAt * 1000));
  const qsizetype commandsBeforeReturn = sensor->receivedCommands().size();
  driver.runUntil([&] { return !state->isLinkLost(); }, 60000);
  ASSERT_FALSE(state->isLinkLost());
  driver.runFor(500);  // the commands' waits

  // Attempts 1 s, then 2, 4 and 8 s after each refused attempt; the fourth finds the sensor
  // back (it returns at 20 s).
  ASSERT_EQ(attemptsAtMs.size(), 4u);
  EXPECT_EQ(attemptsAtMs[0] - lostAtMs, 1000);
  for (std::size_t i = 1; i < attemptsAtMs.size(); ++i) {
    EXPECT_EQ(attemptsAtMs[i] - attemptsAtMs[i - 1], kConnectDelayMs + (1000 << i)) << i;
  }
  EXPECT_GE(attemptsAtMs.back(), 20000);
  EXPECT_LT(attemptsAtMs[2], 20000);

  // Subscribed again, streaming again, with the run's light and clock.
  EXPECT_TRUE(sensor->isSubscribed(QLatin1String(kDataCharacteristicUuid)));
  EXPECT_TRUE(sensor->ppgEnabled());
  EXPECT_EQ(commandsFrom(commandsBeforeReturn),
            (QStringList{"set PPG_BRIGHTNESS 255", "set ppg_enable 1", "SET TIME 14:25"}));

  // One gap: it starts after the rows recorded before the loss and lasts until the link was
  // subscribed again.
  ASSERT_EQ(state->gaps().size(), 1u);
  const RunGap gap = state->gaps()[0];
  EXPECT_DOUBLE_EQ(gap.startRowTime, rowsAtGap * 0.02);
  // The loss fell part-way through a second of the run: that unfinished second is not
  // stretched into rows, the whole seconds before it are all there.
  EXPECT_DOUBLE_EQ(gap.startRowTime, std::floor((lostAtMs - runStartMs) / 1000.0));
  EXPECT_DOUBLE_EQ(gap.lengthSeconds, (gapAtMs - lostAtMs) / 1000.0);
  EXPECT_GT(gap.lengthSeconds, 9.5);

  ASSERT_TRUE(sidecarAtGap.has_value());
  const std::vector<recording::SidecarGap> expected{{gap.startRowTime, gap.lengthSeconds}};
  EXPECT_EQ(sidecarAtGap->gaps, expected);
  EXPECT_FALSE(sidecarAtGap->complete);
  EXPECT_TRUE(debugLog().contains(
      QStringLiteral("sensor link gap at row time %1 s: %2 s without sensor data")
          .arg(QString::number(gap.startRowTime, 'f', 2),
               QString::number(gap.lengthSeconds, 'f', 3))))
      << debugLog().toStdString();

  // The data flows again: rows go on from the gap without a hole in their times.
  const int rowsAfterReturn = state->rawRowCount();
  driver.runFor(5000);
  EXPECT_GE(state->rawRowCount(), rowsAfterReturn + 4 * 50);
  stopRun();
  expectContiguousRows();
  // The HR file kept its row a second through the gap.
  const QStringList hr = MeasureRig::lines(state->hrFilePath());
  EXPECT_NEAR(hr.size() - 2, (stopAtMs - runStartMs) / 1000.0, 1.0);
  const auto done = readSidecar(state->sidecarFilePath());
  ASSERT_TRUE(done.has_value());
  EXPECT_TRUE(done->complete);
  EXPECT_EQ(done->gaps, expected);
  EXPECT_TRUE(state->recordingError().isEmpty()) << state->recordingError().toStdString();
}

// A second loss is a gap of its own, and its retries start again from the shortest wait.
TEST_F(LinkLoss, EachLossIsItsOwnGapWithRetriesFromTheStart) {
  startRun(20.0);
  driver.runUntil([&] { return !state->gaps().empty(); }, 60000);
  driver.runFor(10000);
  attemptsAtMs.clear();
  sensor->dropUntil(sensor->modelTimeSeconds() + 1.5);
  const std::int64_t secondLossMs = clock.elapsedMs();
  driver.runUntil([&] { return state->gaps().size() == 2; }, 60000);
  ASSERT_EQ(state->gaps().size(), 2u);
  // One refused attempt after 1 s, the next after 2 s more finds it back.
  ASSERT_EQ(attemptsAtMs.size(), 2u);
  EXPECT_EQ(attemptsAtMs[0] - secondLossMs, 1000);
  EXPECT_EQ(attemptsAtMs[1] - attemptsAtMs[0], kConnectDelayMs + 2000);
  EXPECT_GT(state->gaps()[1].startRowTime, state->gaps()[0].startRowTime);
  driver.runFor(3000);
  stopRun();
  expectContiguousRows();
  const auto done = readSidecar(state->sidecarFilePath());
  ASSERT_TRUE(done.has_value());
  ASSERT_EQ(done->gaps.size(), 2u);
  for (std::size_t i = 0; i < 2; ++i) {
    EXPECT_EQ(done->gaps[i], (recording::SidecarGap{state->gaps()[i].startRowTime,
                                                    state->gaps()[i].lengthSeconds}))
        << i;
  }
}

TEST_F(LinkLoss, AStopEndsTheRetriesOfALinkThatNeverCameBack) {
  startRun(std::nullopt);
  driver.runUntil([&] { return state->isLinkLost(); }, 20000);
  driver.runFor(40000);
  const std::size_t attemptsBeforeStop = attemptsAtMs.size();
  EXPECT_GE(attemptsBeforeStop, 5u);
  stopRun();
  EXPECT_FALSE(state->isLinkLost());

  // The open gap ends with the stop.
  ASSERT_EQ(state->gaps().size(), 1u);
  EXPECT_DOUBLE_EQ(state->gaps()[0].lengthSeconds, (stopAtMs - lostAtMs) / 1000.0);

  // No attempt after the stop, even long after.
  driver.runFor(120000);
  EXPECT_EQ(attemptsAtMs.size(), attemptsBeforeStop);
  EXPECT_EQ(ble->connectionStatus(), BleConnectStatus::disconnected);

  // The files were closed whole, the sidecar complete with the gap.
  expectContiguousRows();
  EXPECT_GT(state->rawRowCount(), 0);
  const auto done = readSidecar(state->sidecarFilePath());
  ASSERT_TRUE(done.has_value());
  EXPECT_TRUE(done->complete);
  ASSERT_EQ(done->gaps.size(), 1u);
  EXPECT_NEAR(done->gaps[0].startS, state->rawRowCount() * 0.02, 1e-9);
  EXPECT_TRUE(debugLog().contains("sensor link gap at row time"));
}

// `record` tells the operator while the link is away and reports each gap.
TEST(RecordLinkLoss, StatusLinesSayTheLinkIsLostAndEachGapIsPrinted) {
  QTemporaryDir out;
  const auto r = testsupport::runSenvix(
      {"record", "--fast", "--duration", "40", "--sim-drop", "10.5-20", "--out", out.path()});
  ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
  EXPECT_TRUE(r.out.contains("battery 95%  sensor link lost\n")) << r.out.toStdString();
  const QStringList gapLines = r.out.split('\n').filter("gap at row time ");
  ASSERT_EQ(gapLines.size(), 1) << r.out.toStdString();
  const QString sidecarPath = r.out.section("sidecar: ", 1).section('\n', 0, 0);
  const auto sidecar = readSidecar(sidecarPath);
  ASSERT_TRUE(sidecar.has_value());
  ASSERT_EQ(sidecar->gaps.size(), 1u);
  EXPECT_EQ(gapLines[0], QStringLiteral("gap at row time %1 s: %2 s without the sensor")
                             .arg(QString::number(sidecar->gaps[0].startS, 'f', 2),
                                  QString::number(sidecar->gaps[0].lengthS, 'f', 2)));

  for (const char* bad : {"5-3", "x", "1-2-3", "-4"}) {
    const auto refused = testsupport::runSenvix({"record", "--sim-drop", bad});
    EXPECT_EQ(refused.exitCode, 2) << bad;
    EXPECT_TRUE(refused.err.contains("--sim-drop")) << bad;
  }
}

}  // namespace
