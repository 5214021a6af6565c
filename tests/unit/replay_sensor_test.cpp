/*
 * Runs ReplaySensor, which plays a CSV recording as a simulated sensor, through a real
 * BleController on a VirtualScheduler. A test writes the CSV, opens the sensor, scans, connects
 * and enables PPG, then advances virtual time and reads the controller's queues. Rows are paced by
 * the time column or by a fixed rate, PPG values that are not already counts are scaled to
 * 0..65535, and the stream can be paused and resumed. Bad files are refused with a message that
 * names the line.
 */
#include <gtest/gtest.h>

#include <QSignalSpy>
#include <QTemporaryDir>

#include "bluetooth/ble_controller.h"
#include "bluetooth/replay_sensor.h"
#include "support/fake_ble_central.h"

using namespace std::chrono_literals;
using testsupport::DiagCapture;
using testsupport::startTask;

namespace {

class ReplayTest : public ::testing::Test {
 protected:
  QString write(const QByteArray& text) {
    // Each call writes a fresh file (rec1.csv, rec2.csv, ...), so several recordings in one test
    // never overwrite each other.
    const QString path = dir.filePath(QStringLiteral("rec%1.csv").arg(++files));
    QFile f(path);
    EXPECT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(text);
    return path;
  }

  // Connects a controller to the sensor, enables PPG and runs until the sensor is done.
  void stream(ReplaySensor& sensor, BleController& ble, std::chrono::milliseconds length) {
    ble.onInit();
    // 300 ms of virtual time lets the scan find the single replay device.
    startTask(ble.startScan());
    scheduler.advance(300ms);
    ASSERT_EQ(ble.deviceList().size(), 1);
    startTask(ble.connectToDevice(ble.deviceList()[0]));
    scheduler.advance(1s);
    ASSERT_EQ(ble.connectionStatus(), BleConnectStatus::connected);
    // Streaming starts only once PPG is enabled, so the length given is measured from here.
    startTask(ble.writeCMDToDevice(QStringLiteral("\nset ppg_enable 1\n")));
    scheduler.advance(length);
    Q_UNUSED(sensor);
  }

  DiagCapture diag;
  QTemporaryDir dir;
  int files = 0;
  VirtualScheduler scheduler;
};

TEST_F(ReplayTest, StreamsTheRowsBackThroughTheDecoder) {
  // 20 rows at 25 per second, PPG in volts (scaled), accelerometer columns.
  QByteArray csv = "time_s,ppg_v,ax,ay,az\n";
  std::vector<double> volts;
  for (int i = 0; i < 20; ++i) {
    // The volts stay between 0.5 and 0.6 and are not whole counts, so the file is scaled.
    volts.push_back(0.5 + 0.01 * ((i * 7) % 11));
    csv += QByteArray::number(i * 0.04) + ',' + QByteArray::number(volts.back()) + ',' +
           QByteArray::number(0.25 * i) + ",-1.5,9.75\n";
  }
  QString error;
  auto sensor = ReplaySensor::open(scheduler, write(csv), {}, &error);
  ASSERT_TRUE(sensor) << error.toStdString();
  ASSERT_TRUE(sensor->ppgCounts().scaled);
  QSignalSpy finished(sensor.get(), &ReplaySensor::finished);
  BleController ble(sensor.get());

  // Paced by the time column: after 0.5 s of streaming about half of the rows are out.
  stream(*sensor, ble, 420ms);
  // Rows are 40 ms apart, so about 10 rows are due after 420 ms; the bounds leave slack either
  // way.
  EXPECT_GT(ble.ppgQueue.size(), 7u);
  EXPECT_LT(ble.ppgQueue.size(), 14u);
  scheduler.advance(2s);
  ASSERT_EQ(ble.ppgQueue.size(), 20u);
  EXPECT_EQ(finished.count(), 1);

  const double lo = *std::min_element(volts.begin(), volts.end());
  const double hi = *std::max_element(volts.begin(), volts.end());
  for (std::size_t i = 0; i < 20; ++i) {
    // Each count is min–max scaled to 0..65535 and rounded, so it lies within half a count of the
    // exact value.
    EXPECT_NEAR(ble.ppgQueue[i], (volts[i] - lo) / (hi - lo) * 65535.0, 0.5 + 1e-6) << i;
    EXPECT_EQ(ble.accQueue[i], (Vec3{0.25 * static_cast<double>(i), -1.5, 9.75})) << i;
    // The file has no gyroscope columns, so those words are zero.
    EXPECT_EQ(ble.gyroQueue[i], (Vec3{0, 0, 0}));
  }
  EXPECT_EQ(ble.ppgQueue.front(), std::round((volts[0] - lo) / (hi - lo) * 65535.0));

  // Ends like a sensor that stopped streaming: still connected, no more data frames.
  ble.ppgQueue.clear();
  // Once the sensor has finished, no more frames arrive and the link stays connected.
  scheduler.advance(5s);
  EXPECT_TRUE(ble.ppgQueue.empty());
  EXPECT_EQ(ble.connectionStatus(), BleConnectStatus::connected);
}

TEST_F(ReplayTest, CountsStayUnscaledAndAFixedRateOverridesTheTimeColumn) {
  // Semicolons, a comment, no header, no accelerometer; times irregular.
  QString error;
  ReplayOptions options;
  options.rate = 10;
  // The rate of 10 per second ignores the irregular times, so 450 ms is enough for all four rows.
  auto sensor = ReplaySensor::open(
      scheduler, write("# exported\n0;1000\n0.5;65535\n0.51;0\n3;42\n"), options, &error);
  ASSERT_TRUE(sensor) << error.toStdString();
  EXPECT_FALSE(sensor->ppgCounts().scaled);
  BleController ble(sensor.get());
  stream(*sensor, ble, 450ms);
  // Every value is a whole count within 0..65535, so the values pass through unscaled.
  EXPECT_EQ(ble.ppgQueue, (std::deque<double>{1000, 65535, 0, 42}));
  // Accelerometer columns are missing, so zeros are sent.
  EXPECT_EQ(ble.accQueue.front(), (Vec3{0, 0, 0}));
}

TEST_F(ReplayTest, PausingResumesWhereItStopped) {
  QByteArray csv;
  for (int i = 0; i < 100; ++i)
    csv += QByteArray::number(i * 0.02) + ',' + QByteArray::number(i) + '\n';
  QString error;
  auto sensor = ReplaySensor::open(scheduler, write(csv), {}, &error);
  ASSERT_TRUE(sensor);
  BleController ble(sensor.get());
  stream(*sensor, ble, 500ms);
  startTask(ble.writeCMDToDevice(QStringLiteral("\nset ppg_enable 0\n")));
  // Disabling PPG holds the stream: 10 seconds pass, yet fewer than all 100 rows are out.
  scheduler.advance(10s);
  const std::size_t paused = ble.ppgQueue.size();
  EXPECT_LT(paused, 100u);
  startTask(ble.writeCMDToDevice(QStringLiteral("\nset ppg_enable 1\n")));
  scheduler.advance(5s);
  ASSERT_EQ(ble.ppgQueue.size(), 100u);
  // After resuming, every row arrives exactly once and in order.
  for (std::size_t i = 0; i < 100; ++i) EXPECT_EQ(ble.ppgQueue[i], static_cast<double>(i));
}

TEST_F(ReplayTest, BadFilesAreRefusedWithTheLine) {
  struct {
    QByteArray text;
    const char* message;
  } cases[] = {
      {"", "no samples"},
      {"time,ppg\n", "no samples"},
      {"0,1\n0.02,abc\n", ":2: 'abc' is not a number"},
      {"0,1,2\n", "expected 2 columns"},
      {"0,1\n0.02,1,2\n", ":2: 3 columns where the file has 2"},
      {"0,1\n1,2\n0.5,3\n", ":3: time 0.5 goes back"},
      {"0,nan\n", "'nan' is not a number"},
  };
  for (const auto& c : cases) {
    QString error;
    // Each case expects open to return nothing and error to carry the text shown, with the file
    // name followed by the line number.
    EXPECT_FALSE(ReplaySensor::open(scheduler, write(c.text), {}, &error)) << c.message;
    EXPECT_TRUE(error.contains(QLatin1String(c.message))) << error.toStdString();
  }
  QString error;
  EXPECT_FALSE(
      ReplaySensor::open(scheduler, dir.filePath(QStringLiteral("missing.csv")), {}, &error));
  EXPECT_TRUE(error.contains(QLatin1String("cannot be read")));
}

TEST(PpgCounts, ScalesOnlyWhatIsNotAlreadyCounts) {
  EXPECT_FALSE(toPpgCounts({0, 1, 65535}).scaled);
  const PpgCounts negative = toPpgCounts({-2, 0, 2});
  EXPECT_TRUE(negative.scaled);
  EXPECT_EQ(negative.counts, (std::vector<std::uint16_t>{0, 32768, 65535}));
  // Values above 65535 also force scaling.
  EXPECT_TRUE(toPpgCounts({70000, 80000}).scaled);
  // A flat input maps to the midpoint, 32768.
  EXPECT_EQ(toPpgCounts({0.5, 0.5}).counts, (std::vector<std::uint16_t>{32768, 32768}));
  // A span too wide for a double still maps the ends onto the ends.
  EXPECT_EQ(toPpgCounts({-1e308, 0, 1e308}).counts, (std::vector<std::uint16_t>{0, 32768, 65535}));
}

}  // namespace
