/*
 * Drives a BleController against a SimulatedSensor on a VirtualScheduler, so scanning, connecting,
 * commands, notification bursts and faults all play out in virtual time with no radio. SimRig
 * builds that chain and connects it. Each test then enables streaming with a text command,
 * advances the scheduler, and compares what reached the controller's queues with the sensor's
 * history of sent frames and its model's ground truth. findBeats and meanInterval recover heart
 * rate from the PPG alone, to check it against the model's beat times. The last tests cover the
 * half-precision encoder, frame round trips, and the requests the simulated peripheral must
 * refuse.
 */
#include <gtest/gtest.h>

#include <QSignalSpy>

#include <cmath>
#include <numeric>

#include "bluetooth/ble_controller.h"
#include "bluetooth/frame_encoder.h"
#include "bluetooth/simulated_sensor.h"
#include "support/fake_ble_central.h"

using namespace std::chrono_literals;
using testsupport::DiagCapture;
using testsupport::startTask;

namespace {

// A controller connected to a simulated sensor in virtual time.
struct SimRig {
  // Members are built in declaration order, so scheduler exists before sim and sim before ble,
  // which each take the one before. The constructor scans for 300 ms of virtual time, expects
  // exactly one advertised device, connects to it and lets 1 s pass.
  explicit SimRig(SimulatedSensorConfig config = {})
      : sim(scheduler, withHistory(config)), ble(&sim) {
    ble.onInit();
    startTask(ble.startScan());
    scheduler.advance(300ms);
    EXPECT_EQ(ble.deviceList().size(), 1);
    startTask(ble.connectToDevice(ble.deviceList().value(0)));
    scheduler.advance(1s);
  }
  // A zero limit becomes 100000 so that every frame a test sends stays in history; at 50 frames a
  // second that covers 2000 s of streaming.
  static SimulatedSensorConfig withHistory(SimulatedSensorConfig c) {
    if (c.historyLimit == 0) c.historyLimit = 100000;
    return c;
  }
  // The 20 ms of virtual time let the write coroutine finish before the test goes on.
  void command(const char* text) {
    startTask(ble.writeCMDToDevice(QString::fromLatin1(text)));
    scheduler.advance(20ms);
  }
  // All four queues are emptied together, so that index i of ppg, acc, gyro and mag afterwards
  // refers to the same frame, as the decoding test relies on.
  std::vector<double> takePpg() {
    std::vector<double> out(ble.ppgQueue.begin(), ble.ppgQueue.end());
    ble.ppgQueue.clear();
    ble.accQueue.clear();
    ble.gyroQueue.clear();
    ble.magQueue.clear();
    return out;
  }

  DiagCapture diag;
  VirtualScheduler scheduler;
  SimulatedSensor sim;
  BleController ble;
};

// Beat times from a PPG: remove a one-second moving average, then take the highest point
// of each excursion above zero that is at least 0.3 s from the previous one.
std::vector<double> findBeats(const std::vector<double>& ppg, double rate) {
  // The window is one second of samples: at 50 Hz, w is 50 and each mean covers i-25 to i+25 (51
  // samples), with fewer samples near either end.
  const int w = static_cast<int>(rate);
  std::vector<double> hp(ppg.size(), 0.0);
  for (std::size_t i = 0; i < ppg.size(); ++i) {
    // Clamps to zero, because subtracting w/2 from an unsigned index near the start would wrap.
    const std::size_t a = i >= static_cast<std::size_t>(w / 2) ? i - w / 2 : 0;
    const std::size_t b = std::min(ppg.size(), i + w / 2 + 1);
    const double mean = std::accumulate(ppg.begin() + a, ppg.begin() + b, 0.0) / (b - a);
    hp[i] = ppg[i] - mean;
  }
  std::vector<double> beats;
  // A candidate needs a positive filtered value and must not be below either neighbour, so flat
  // tops also pass here.
  for (std::size_t i = 1; i + 1 < hp.size(); ++i) {
    if (hp[i] <= 0 || hp[i] < hp[i - 1] || hp[i] < hp[i + 1]) continue;
    // Local maximum over ±0.2 s.
    bool best = true;
    // The span is a fixed 10 samples each side; it equals ±0.2 s only at 50 Hz.
    for (std::size_t j = i >= 10 ? i - 10 : 0; j < std::min(hp.size(), i + 11); ++j) {
      if (hp[j] > hp[i]) best = false;
    }
    const double t = static_cast<double>(i) / rate;
    // A peak within 0.3 s of the last accepted beat is dropped even if it is higher, which caps
    // detection at 200 beats a minute.
    if (best && (beats.empty() || t - beats.back() > 0.3)) beats.push_back(t);
  }
  return beats;
}

// Averages the spacing from first to last beat, so it needs at least two beats. For example, beats
// at 0, 0.8 and 1.6 s give 1.6 / 2 = 0.8 s, which is 75 per minute.
double meanInterval(const std::vector<double>& beats) {
  return (beats.back() - beats.front()) / static_cast<double>(beats.size() - 1);
}

// Checks the advertised id and name, and which characteristics the connection subscribed to; the
// one written to for commands is not subscribed.
TEST(SimulatedSensor, AdvertisesConnectsAndSubscribesLikeTheSensor) {
  SimRig rig;
  EXPECT_EQ(rig.ble.deviceList()[0],
            (SensorDevice{QStringLiteral("SIM-0001"), QStringLiteral("Senvix-PPG-SIM")}));
  EXPECT_EQ(rig.ble.connectionStatus(), BleConnectStatus::connected);
  EXPECT_TRUE(rig.sim.isSubscribed(QStringLiteral("00001100-0000-1000-8000-00805f9b34fb")));
  EXPECT_TRUE(rig.sim.isSubscribed(QStringLiteral("6e400003-b5a3-f393-e0a9-e50e24dcca9e")));
  EXPECT_TRUE(rig.sim.isSubscribed(QStringLiteral("00002a19-0000-1000-8000-00805f9b34fb")));
  EXPECT_FALSE(rig.sim.isSubscribed(QStringLiteral("6e400002-b5a3-f393-e0a9-e50e24dcca9e")));
  // Connected but not enabled: battery frames only.
  rig.scheduler.advance(6s);
  EXPECT_TRUE(rig.ble.ppgQueue.empty());
  // Without ppg_enable, 6 s bring battery frames but no sensor samples.
  EXPECT_GE(rig.ble.batteryLevelQueue.size(), 1u);
}

// takePpg right after the command discards whatever arrived during its 20 ms, so the count covers
// exactly 10 s: 50 frames a second gives 500, and the tolerance of 3 allows for burst edges.
TEST(SimulatedSensor, CommandsStartAndStopStreamingAndAreRecorded) {
  SimRig rig;
  rig.command("\nset ppg_enable 1\n");
  rig.takePpg();
  rig.scheduler.advance(10s);
  const std::size_t frames = rig.ble.ppgQueue.size();
  EXPECT_NEAR(static_cast<double>(frames), 500.0, 3.0);
  rig.command("\nset ppg_enable 0\n");
  rig.takePpg();
  rig.scheduler.advance(3s);
  EXPECT_TRUE(rig.ble.ppgQueue.empty());

  // Commands sent through writeDataToDevice are recorded too. The recorded text drops the
  // surrounding newlines, and the BPM and TIME values are extracted from it.
  startTask(rig.ble.writeDataToDevice(QStringLiteral("\nSET BPM 72\n")));
  startTask(rig.ble.writeDataToDevice(QStringLiteral("\nSET TIME 09:05\n")));
  rig.scheduler.advance(50ms);
  EXPECT_EQ(rig.sim.lastBpmCommand().value_or(QString()), QStringLiteral("72"));
  EXPECT_EQ(rig.sim.lastTimeCommand().value_or(QString()), QStringLiteral("09:05"));
  EXPECT_EQ(rig.sim.receivedCommands(),
            (QStringList{QStringLiteral("set ppg_enable 1"), QStringLiteral("set ppg_enable 0"),
                         QStringLiteral("SET BPM 72"), QStringLiteral("SET TIME 09:05")}));
}

TEST(SimulatedSensor, FramesArriveInConnectionIntervalBurstsAndDecodeToTheModelValues) {
  SimRig rig;
  rig.command("\nset ppg_enable 1\n");
  std::vector<std::size_t> burstSizes;
  std::vector<std::int64_t> burstTimes;
  // Notifications are grouped by their virtual millisecond: a new burst starts whenever the time
  // differs from the last one recorded.
  QObject::connect(&rig.sim, &BleCentral::valueChanged, [&](auto&&...) {
    if (burstTimes.empty() || burstTimes.back() != rig.scheduler.elapsedMs()) {
      burstTimes.push_back(rig.scheduler.elapsedMs());
      burstSizes.push_back(0);
    }
    ++burstSizes.back();
  });
  rig.takePpg();
  rig.sim.history();
  // takePpg emptied the queues just before, so history[before + i] is the frame that became
  // ppgQueue[i].
  const std::size_t before = rig.sim.history().size();
  rig.scheduler.advance(5s);
  for (std::size_t i = 1; i < burstTimes.size(); ++i) {
    const auto gap = burstTimes[i] - burstTimes[i - 1];
    // Bursts follow each other every 30 to 50 ms, and at least one burst carries more than one
    // frame.
    EXPECT_GE(gap, 30);
    EXPECT_LE(gap, 50);
  }
  EXPECT_GT(*std::max_element(burstSizes.begin(), burstSizes.end()), 1u);

  const auto& history = rig.sim.history();
  ASSERT_EQ(history.size() - before, rig.ble.ppgQueue.size());
  for (std::size_t i = 0; i < rig.ble.ppgQueue.size(); ++i) {
    const auto& sent = history[before + i];
    // The PPG value arrives exactly as sent. The sent value lies within 0.5 of the model, so it is
    // the model rounded to an integer.
    ASSERT_EQ(rig.ble.ppgQueue[i], static_cast<double>(sent.ppg));
    EXPECT_NEAR(sent.ppg, sent.model.ppg, 0.5 + 1e-9);
    for (int k = 0; k < 3; ++k) {
      // Half precision keeps 11 significant bits.
      EXPECT_NEAR(rig.ble.accQueue[i][k], sent.model.acc[k], std::abs(sent.model.acc[k]) / 1024);
      EXPECT_NEAR(rig.ble.gyroQueue[i][k], sent.model.gyro[k], std::abs(sent.model.gyro[k]) / 1024);
      EXPECT_NEAR(rig.ble.magQueue[i][k], sent.model.mag[k], std::abs(sent.model.mag[k]) / 1024);
    }
  }
  // At rest the accelerometer reads gravity.
  const Vec3& a = rig.ble.accQueue.front();
  // The magnitude of the first accelerometer sample must be 9.81 within 0.2.
  EXPECT_NEAR(std::sqrt(a[0] * a[0] + a[1] * a[1] + a[2] * a[2]), 9.81, 0.2);
}

TEST(SimulatedSensor, HeartRateGroundTruthIsRecoverableFromThePpg) {
  // A schedule is "seconds:rate" points, where a repeated time makes a step. from and to are model
  // seconds, and only beats inside that window are compared.
  struct Case {
    const char* schedule;
    double from, to;  // seconds of streaming to check
  } cases[] = {
      {"0:75", 5, 65},
      {"0:52", 5, 65},
      {"0:60,30:60,30:110", 35, 65},  // after a step
      {"0:60,60:140", 20, 50},        // on a ramp
  };
  for (const Case& c : cases) {
    SimulatedSensorConfig config;
    config.seed = 7;
    QString error;
    ASSERT_TRUE(
        parseHrSchedule(QString::fromLatin1(c.schedule), &config.physiology.hrSchedule, &error));
    SimRig rig(config);
    rig.command("\nset ppg_enable 1\n");
    // 70 s of streaming covers every window, the latest of which ends at 65 s.
    rig.scheduler.advance(70s);
    const auto& history = rig.sim.history();
    std::vector<double> ppg;
    for (const auto& s : history) ppg.push_back(s.ppg);
    // findBeats returns seconds from the first sample; adding the first sample's model time t0
    // moves them onto the model clock. The rate 50.0 assumes 50 samples a second.
    const double t0 = history.front().seconds;
    std::vector<double> found;
    for (double b : findBeats(ppg, 50.0)) {
      if (b + t0 >= c.from && b + t0 < c.to) found.push_back(b + t0);
    }
    const std::vector<double> truth = rig.sim.beatTimes(c.from, c.to);
    ASSERT_GE(found.size(), 10u) << c.schedule;
    // A 1% tolerance on the ratio: for 75 per minute the found rate must lie within 74.25 to
    // 75.75.
    const double foundHr = 60.0 / meanInterval(found);
    const double trueHr = 60.0 / meanInterval(truth);
    EXPECT_NEAR(foundHr / trueHr, 1.0, 0.01)
        << c.schedule << " found " << foundHr << " truth " << trueHr;
    // Counts may differ by one where a beat falls on a window edge.
    EXPECT_NEAR(found.size(), truth.size(), 1.0) << c.schedule;
    // Beat by beat: every true beat has a peak within 60 ms.
    for (double b : truth) {
      double nearest = 1e9;
      for (double f : found) nearest = std::min(nearest, std::abs(f - b));
      // 60 ms is three samples at 50 Hz.
      EXPECT_LT(nearest, 0.06) << c.schedule << " beat at " << b;
    }
    // The instantaneous rate stays near the schedule despite variability and breathing.
    const double mid = (c.from + c.to) / 2;
    // At the window midpoint the model's instantaneous rate must be within 15% of the scheduled
    // rate.
    EXPECT_NEAR(rig.sim.heartRateAt(mid) / scheduledHeartRate(config.physiology.hrSchedule, mid),
                1.0, 0.15);
  }
}

TEST(SimulatedSensor, BrightnessScalesTheAmplitude) {
  // 255 sends no brightness command. The swing is peak-to-peak over 10 s. Each ratio must match
  // the brightness ratio within 0.05; for example, 64/255 is about 0.251.
  auto swing = [](int brightness) {
    SimRig rig;
    if (brightness != 255) {
      rig.command(
          QStringLiteral("\nset PPG_BRIGHTNESS %1\n").arg(brightness).toLatin1().constData());
    }
    rig.command("\nset ppg_enable 1\n");
    rig.scheduler.advance(10s);
    const auto ppg = rig.takePpg();
    return *std::max_element(ppg.begin(), ppg.end()) - *std::min_element(ppg.begin(), ppg.end());
  };
  const double full = swing(255);
  EXPECT_NEAR(swing(64) / full, 64.0 / 255.0, 0.05);
  EXPECT_NEAR(swing(128) / full, 128.0 / 255.0, 0.05);
}

TEST(SimulatedSensor, SameSeedSameFramesOtherSeedOtherFrames) {
  // Raw frame bytes are compared: the same seed must repeat the frames exactly, and another seed
  // must change them.
  auto frames = [](std::uint64_t seed) {
    SimulatedSensorConfig c;
    c.seed = seed;
    SimRig rig(c);
    rig.command("\nset ppg_enable 1\n");
    rig.scheduler.advance(3s);
    QList<QByteArray> out;
    for (const auto& s : rig.sim.history()) out << s.frame;
    return out;
  };
  EXPECT_EQ(frames(3), frames(3));
  EXPECT_NE(frames(3), frames(4));
}

TEST(SimulatedSensor, MotionEpisodesShakeTheImuAndThePpg) {
  SimulatedSensorConfig c;
  QString error;
  // "20-30" is one episode from 20 to 30 s. The model's x-axis acceleration must vary by under 0.5
  // in the quiet stretch from 5 to 15 s and by over 3 inside the episode, and motionAt must be 0
  // after it ends.
  ASSERT_TRUE(parseMotionEpisodes(QStringLiteral("20-30"), &c.physiology.motion, &error));
  SimRig rig(c);
  rig.command("\nset ppg_enable 1\n");
  rig.scheduler.advance(40s);
  auto spread = [&](double from, double to) {
    double lo = 1e9, hi = -1e9;
    for (const auto& s : rig.sim.history()) {
      if (s.seconds < from || s.seconds >= to) continue;
      lo = std::min(lo, s.model.acc[0]);
      hi = std::max(hi, s.model.acc[0]);
    }
    return hi - lo;
  };
  EXPECT_LT(spread(5, 15), 0.5);
  EXPECT_GT(spread(21, 29), 3.0);
  EXPECT_GT(rig.sim.model().motionAt(25), 0.9);
  EXPECT_EQ(rig.sim.model().motionAt(35), 0.0);
}

TEST(SimulatedSensor, BatteryFramesEveryFewSecondsWithAFallingLevel) {
  SimulatedSensorConfig c;
  c.batteryStartPercent = 50;
  // 60% an hour is 1% a minute, so 10 minutes take the level from 50 to about 40. With a frame
  // every 5 s that gives 600 / 5 = 120 frames.
  c.batteryDrainPercentPerHour = 60;  // one percent a minute
  SimRig rig(c);
  rig.scheduler.advance(std::chrono::minutes(10));
  EXPECT_NEAR(static_cast<double>(rig.ble.batteryLevelQueue.size()), 600.0 / 5.0, 2.0);
  EXPECT_EQ(rig.ble.batteryLevelQueue.front(), 50.0);
  EXPECT_NEAR(rig.ble.batteryLevelQueue.back(), 40.0, 1.0);
  EXPECT_GT(rig.ble.batteryStatusQueue.front(), rig.ble.batteryStatusQueue.back());
}

TEST(SimulatedSensor, FaultsStopStreamingDropTheLinkAndDriftTheRate) {
  {
    SimulatedSensorConfig c;
    // Streaming stops at model time 10 while the link stays up, so the last sample in history is
    // before 10.
    c.stopStreamingAt = 10.0;
    SimRig rig(c);
    rig.command("\nset ppg_enable 1\n");
    rig.scheduler.advance(20s);
    rig.takePpg();
    rig.scheduler.advance(5s);
    EXPECT_TRUE(rig.ble.ppgQueue.empty());
    EXPECT_EQ(rig.ble.connectionStatus(), BleConnectStatus::connected);
    EXPECT_LT(rig.sim.history().back().seconds, 10.0);
  }
  {
    SimulatedSensorConfig c;
    // The link drops at 8 s and the device cannot be found or connected until model time 15.
    c.dropConnectionAt = 8.0;
    c.dropReturnAt = 15.0;
    SimRig rig(c);
    rig.command("\nset ppg_enable 1\n");
    rig.scheduler.advance(10s);
    EXPECT_EQ(rig.ble.connectionStatus(), BleConnectStatus::disconnected);
    rig.takePpg();
    rig.scheduler.advance(2s);
    EXPECT_TRUE(rig.ble.ppgQueue.empty());
    EXPECT_TRUE(rig.diag.contains(
        QStringLiteral("Connection status for SIM-0001: BleConnectStatus.disconnected")));
    // Out of reach until its return time: not advertised, and an attempt is refused.
    startTask(rig.ble.startScan());
    rig.scheduler.advance(1s);
    EXPECT_TRUE(rig.ble.deviceList().isEmpty());
    // A connection attempt during the outage fails with the out-of-reach message, and the status
    // stays disconnected.
    startTask(rig.ble.connectToDevice(rig.sim.device()));
    rig.scheduler.advance(1s);
    EXPECT_EQ(rig.ble.connectionStatus(), BleConnectStatus::disconnected);
    EXPECT_TRUE(
        rig.diag.contains(QStringLiteral("Connection error: Device out of reach (simulated)")));
    rig.scheduler.advance(2s);  // past model time 15: back
    EXPECT_EQ(rig.ble.deviceList().size(), 1);
    startTask(rig.ble.connectToDevice(rig.sim.device()));
    rig.scheduler.advance(1s);
    EXPECT_EQ(rig.ble.connectionStatus(), BleConnectStatus::connected);
  }
  {
    SimulatedSensorConfig c;
    // Rates are measured over twenty 4-second windows, 80 s in all, which is two drift periods.
    // They must stay within 47.5 to 52.5 yet differ by at least 2 frames a second.
    c.rateDrift = 2.0;
    c.rateDriftPeriodSeconds = 40.0;
    SimRig rig(c);
    rig.command("\nset ppg_enable 1\n");
    double lo = 1e9, hi = 0;
    rig.takePpg();
    // Rates over 4-second windows: single seconds also carry the burst granularity.
    for (int s = 0; s < 20; ++s) {
      rig.scheduler.advance(4s);
      const double rate = static_cast<double>(rig.takePpg().size()) / 4.0;
      lo = std::min(lo, rate);
      hi = std::max(hi, rate);
    }
    EXPECT_GE(lo, 47.5);
    EXPECT_LE(hi, 52.5);
    EXPECT_GE(hi - lo, 2.0);
  }
  {
    SimulatedSensorConfig c;
    // The rig's own connection attempt is the one that fails; the next attempt succeeds.
    c.failConnectAttempts = 1;
    SimRig rig(c);
    EXPECT_EQ(rig.ble.connectionStatus(), BleConnectStatus::disconnected);
    EXPECT_TRUE(
        rig.diag.contains(QStringLiteral("Connection error: Connection failed (simulated)")));
    startTask(rig.ble.connectToDevice(rig.ble.deviceList()[0]));
    rig.scheduler.advance(1s);
    EXPECT_EQ(rig.ble.connectionStatus(), BleConnectStatus::connected);
  }
}

// From the cases: each entry needs "time:rate", times may repeat but not go back, a rate of 20 is
// refused, and so is empty text. A failure leaves the vector empty and sets an error.
TEST(SimulatedSensor, ScheduleAndMotionTexts) {
  struct {
    const char* text;
    bool ok;
    std::size_t points;
  } schedules[] = {
      {"0:60", true, 1},     {"0:60,120:60,120:90", true, 3},
      {"0:60,30", false, 0}, {"30:60,10:70", false, 0},
      {"0:20", false, 0},    {"x:60", false, 0},
      {"", false, 0},
  };
  for (const auto& c : schedules) {
    std::vector<HrPoint> s;
    QString error;
    EXPECT_EQ(parseHrSchedule(QString::fromLatin1(c.text), &s, &error), c.ok) << c.text;
    EXPECT_EQ(s.size(), c.points) << c.text;
    if (!c.ok) {
      EXPECT_FALSE(error.isEmpty());
    }
  }
  const std::vector<HrPoint> steps{{0, 60}, {120, 60}, {120, 90}, {180, 120}};
  // At exactly 120 the later point (90) applies. Between 120 and 180 the rate is linear: 150 gives
  // 90 + 30 × 30 / 60 = 105. Past the last point the rate stays at 120.
  EXPECT_EQ(scheduledHeartRate(steps, 119.9), 60);
  EXPECT_EQ(scheduledHeartRate(steps, 120), 90);
  EXPECT_EQ(scheduledHeartRate(steps, 150), 105);
  EXPECT_EQ(scheduledHeartRate(steps, 1000), 120);

  std::vector<MotionEpisode> m;
  QString error;
  // An episode is "start-end", optionally followed by "@intensity". A reversed range and a missing
  // end are refused.
  EXPECT_TRUE(parseMotionEpisodes(QStringLiteral("10-20,30.5-40@2"), &m, &error));
  ASSERT_EQ(m.size(), 2u);
  EXPECT_EQ(m[1].startSeconds, 30.5);
  EXPECT_EQ(m[1].intensity, 2.0);
  EXPECT_FALSE(parseMotionEpisodes(QStringLiteral("20-10"), &m, &error));
  EXPECT_FALSE(parseMotionEpisodes(QStringLiteral("10"), &m, &error));
}

TEST(FrameEncoder, HalfPrecisionRoundTripsThroughTheDecoder) {
  // 65504 is the largest half value. Anything beyond the halfway point 65520 rounds to infinity,
  // as 70000 does. The floor 2^-25 is half the smallest subnormal, so 1e-8 may come back as zero.
  const float values[] = {0.0f,     -0.0f, 1.0f,  -2.0f,   9.81f,     65504.0f,
                          70000.0f, 1e-8f, 6e-8f, 3.0e-5f, 0.333333f, -123.456f};
  for (float v : values) {
    const double back = float16To32(float32To16(v));
    if (std::abs(v) > 65520.0f) {
      EXPECT_TRUE(std::isinf(back)) << v;
    } else {
      EXPECT_NEAR(back, v, std::max(std::abs(v) / 2048.0, std::ldexp(1.0, -25))) << v;
    }
  }
  EXPECT_TRUE(std::signbit(float16To32(float32To16(-0.0f))));
  EXPECT_TRUE(std::isnan(float16To32(float32To16(std::nanf("")))));
  // Ties go to even: 2049 lies halfway between 2048 and 2050.
  EXPECT_EQ(float16To32(float32To16(2049.0f)), 2048.0);
  // Between 2048 and 4096 the spacing is 2, so 2051 lies halfway between 2050 and 2052 and goes to
  // the even mantissa, 2052.
  EXPECT_EQ(float16To32(float32To16(2051.0f)), 2052.0);
  // Battery frames are decoded through the same characteristic as data frames; decodeFrame tells
  // the two apart from the bytes alone.
  const QByteArray f = encodeDataFrame(0xBEEF, {1, 2, 3}, {4, 5, 6}, {7, 8, 9});
  const DecodedFrame d = decodeFrame(QLatin1String(kDataCharacteristicUuid), f);
  ASSERT_TRUE(d.data);
  EXPECT_EQ(d.data->ppg, 0xBEEF);
  EXPECT_EQ(d.data->mag, (Vec3{7, 8, 9}));
  const DecodedFrame b =
      decodeFrame(QLatin1String(kDataCharacteristicUuid), encodeBatteryFrame(77, 4100));
  ASSERT_TRUE(b.battery);
  EXPECT_EQ(b.battery->level, 77);
  EXPECT_EQ(b.battery->status, 4100);
}

}  // namespace

namespace {

// The software sensor refuses what a real peripheral refuses, so controller faults show up.
TEST(SimulatedSensor, RefusesRequestsARealPeripheralWouldRefuse) {
  VirtualScheduler scheduler;
  SimulatedSensor sim(scheduler);
  const QString id = QStringLiteral("SIM-0001");
  const QString uart = QStringLiteral("6e400001-b5a3-f393-e0a9-e50e24dcca9e");
  // The task runs inside a wrapper coroutine that turns a BleError into its message. The
  // shared_ptr keeps the result alive after the wrapper's frame ends. One second of virtual time
  // lets the task finish; if it does not, an empty string is returned.
  auto failure = [&](QCoro::Task<> task) {
    auto error = std::make_shared<QString>();
    [](QCoro::Task<> t, std::shared_ptr<QString> out) -> QCoro::Task<> {
      try {
        co_await std::move(t);
        *out = QStringLiteral("(succeeded)");
      } catch (const BleError& e) {
        *out = e.message();
      }
    }(std::move(task), error);
    scheduler.advance(1s);
    return *error;
  };
  EXPECT_EQ(failure(sim.connectDevice(QStringLiteral("OTHER"))),
            QStringLiteral("Device OTHER not found"));
  EXPECT_EQ(failure(sim.writeValue(id, uart, QStringLiteral("6e400002-b5a3-f393-e0a9-e50e24dcca9e"),
                                   "x")),
            QStringLiteral("Device SIM-0001 is not connected"));
  EXPECT_EQ(failure(sim.connectDevice(id)), QStringLiteral("(succeeded)"));
  EXPECT_EQ(failure(sim.writeValue(id, uart, QStringLiteral("6e400003-b5a3-f393-e0a9-e50e24dcca9e"),
                                   "x")),
            QStringLiteral("Write not permitted on 6e400003-b5a3-f393-e0a9-e50e24dcca9e"));
  // Characteristic UUIDs match regardless of case, both here and in isSubscribed.
  EXPECT_EQ(
      failure(sim.setNotifiable(id, uart, QStringLiteral("6E400002-B5A3-F393-E0A9-E50E24DCCA9E"))),
      QStringLiteral("Characteristic 6E400002-B5A3-F393-E0A9-E50E24DCCA9E does not notify"));
  EXPECT_EQ(failure(sim.setNotifiable(id, QStringLiteral("0000180F-0000-1000-8000-00805F9B34FB"),
                                      QStringLiteral("00002a19-0000-1000-8000-00805f9b34fb"))),
            QStringLiteral("(succeeded)"));
  EXPECT_TRUE(sim.isSubscribed(QStringLiteral("00002A19-0000-1000-8000-00805F9B34FB")));
  // Dropping the connection clears its subscriptions.
  sim.dropConnection(QStringLiteral("gone"));
  EXPECT_FALSE(sim.isSubscribed(QStringLiteral("00002a19-0000-1000-8000-00805f9b34fb")));
}

}  // namespace
