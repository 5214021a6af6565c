/*
 * Integration tests drive a MeasureScreenState through a MeasureRig on a virtual clock and check
 * what a run writes and sends: three CSV files with their header lines and one raw row per 0.02 s,
 * one HR and one HRV row a second, manual and preset event codes, device commands with their
 * delays, the charts and the battery level. Each test builds its own rig, starts a run, moves time
 * with advance and reads the files back through MeasureRig::lines. Later tests check what is left
 * after repeated starts, stops at awkward moments, failing folders and discarded states, and the
 * last one swaps the rig for a SimulatedSensor linked through BleController.
 */
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QSignalSpy>

#include "algorithm/decimal.h"
#include "bluetooth/ble_controller.h"
#include "bluetooth/simulated_sensor.h"
#include "measurement/headless_run.h"
#include "measurement/recording_files.h"
#include "support/measure_rig.h"
#include "viewModel/exp_info_viewmodel.h"
#include "viewModel/setting_device_screen_viewmodel.h"

using testsupport::MeasureRig;

namespace {

QString fixed(double v, int n) {
  return QString::fromStdString(decimal::formatFixed(v, n));
}

// Raw rows of a file (after its two first lines), split into fields.
QList<QStringList> rawRows(const QString& path) {
  // Indexing starts at 2 to skip the "Record Time" line and the column header, so a file that
  // holds only its headers gives an empty list.
  QList<QStringList> rows;
  const QStringList lines = MeasureRig::lines(path);
  for (qsizetype i = 2; i < lines.size(); ++i) rows << lines[i].split(',');
  return rows;
}

// from is the first line to read and field is zero-based. value() yields an empty string for a
// line with fewer fields, so a short line fails the comparison instead of reading past the end.
QStringList column(const QStringList& lines, int from, int field) {
  QStringList out;
  for (qsizetype i = from; i < lines.size(); ++i) out << lines[i].split(',').value(field);
  return out;
}

TEST(MeasureRun, WritesThreeFilesWithTheirFirstLinesAndFiftyRowsASecond) {
  MeasureRig rig;
  rig.start();
  rig.feed(50, testsupport::restingPulse());
  // At 50 frames a second, 5.0 s gives 5 × 50 = 250 raw rows, one every 0.02 s.
  rig.advance(5.0);
  rig.stop();
  const MeasureScreenState& s = *rig.state;

  // All three names share one time stamp and differ only in their prefix.
  EXPECT_EQ(s.rawFileName(), "Senvix_raw_20240305_142501.csv");
  EXPECT_EQ(s.rawFilePath(), rig.folder.path() + "/Senvix_raw_20240305_142501.csv");
  EXPECT_EQ(s.hrFilePath(), rig.folder.path() + "/HR_20240305_142501.csv");
  EXPECT_EQ(s.hrvFilePath(), rig.folder.path() + "/HRV_20240305_142501.csv");

  const QStringList raw = MeasureRig::lines(s.rawFilePath());
  ASSERT_GE(raw.size(), 2);
  // The two trailing spaces after the stamp are part of the expected line.
  EXPECT_EQ(raw[0], "Record Time,20240305_142501  ");
  // Twelve columns; the last name is " event", with a leading space after its comma.
  EXPECT_EQ(raw[1],
            "Time (seconds),PPG (dB),ACC x (meters/second^2),ACC y (meters/second^2),ACC z "
            "(meters/second^2),Gyro x (degrees/second),Gyro y (degrees/second),Gyro z "
            "(degrees/second),Mag x (microteslas),Mag y (microteslas),Mag z (microteslas), "
            "event");
  const QStringList hr = MeasureRig::lines(s.hrFilePath());
  ASSERT_GE(hr.size(), 2);
  EXPECT_EQ(hr[0], "Record Time,20240305_142501  ");
  EXPECT_EQ(hr[1], "Time (s),HR (BPM)");
  const QStringList hrv = MeasureRig::lines(s.hrvFilePath());
  ASSERT_GE(hrv.size(), 1);
  EXPECT_EQ(hrv[0],
            "Time (s),AVNN (ms),SDNN (ms),RMSSD (ms),SDSD (ms),CVNN (ratio),VLF Power "
            "(ms^2),LF Power (ms^2),HF Power (ms^2),Total Power (ms^2),LF/HF (ratio),log(LF/HF) "
            "(ln),HF/LF (ratio),(LF+HF)/TP (ratio),LF/TP (ratio),HF/TP (ratio),nLF (%),nHF "
            "(%),HFnu-LFnu (norm.),SBI (ratio),VLF/LF (ratio),VLF/HF (ratio),Power Symmetry "
            "Index (ratio),CAB (ln ratio),RAI (ratio),AMI (ms^2),NPI (ratio),PR (ratio)");

  // Five get-data ticks with data: 250 rows, times without gaps, the first two seconds zero.
  const QList<QStringList> rows = rawRows(s.rawFilePath());
  ASSERT_EQ(rows.size(), 250);
  EXPECT_EQ(s.rawRowCount(), 250);
  // rawTime equals 250 rows × 0.02 s.
  EXPECT_EQ(fixed(s.rawTime(), 2), "5.00");
  for (int i = 0; i < rows.size(); ++i) {
    ASSERT_EQ(rows[i].size(), 12) << i;
    EXPECT_EQ(rows[i][0], fixed(i * 0.02, 2)) << i;
    // Rows 0 to 99 are the first two seconds at 50 rows a second, and their PPG field is written
    // as "0.000".
    if (i < 100) {
      EXPECT_EQ(rows[i][1], "0.000") << i;
    }
    // The fed IMU readings are constant, and the event field stays "0" because no event is
    // selected.
    EXPECT_EQ(rows[i].mid(2), (QStringList{"0.010", "-0.020", "9.810", "0.500", "-0.500", "0.250",
                                           "-30.000", "12.500", "40.000", "0"}))
        << i;
  }
  // Conditioned PPG from the third second on, within [-1, 1].
  for (int i = 100; i < rows.size(); ++i) EXPECT_LE(std::fabs(rows[i][1].toDouble()), 1.0) << i;
  // Row 100, the first row of the third second, is the first to carry a conditioned value.
  EXPECT_NE(rows[100][1], "0.000");

  // One HR and one HRV row a second: the newest raw row's whole second.
  EXPECT_EQ(column(hr, 2, 0), (QStringList{"-0", "1", "2", "3", "4"}));
  // In both files the first row's time is written as "-0", and later rows count up by one, giving
  // five rows for five seconds. Each HRV row has 27 commas, matching the 28 header names.
  EXPECT_EQ(column(hrv, 1, 0), (QStringList{"-0", "1", "2", "3", "4"}));
  for (qsizetype i = 1; i < hrv.size(); ++i) EXPECT_EQ(hrv[i].count(','), 27);
}

TEST(MeasureRun, WithoutSensorDataTheTimeRulesOfHrAndHrvRowsDiffer) {
  MeasureRig rig;
  rig.start();
  rig.advance(4.0);
  rig.stop();
  const QStringList hr = MeasureRig::lines(rig.state->hrFilePath());
  // With no raw rows, the HR time stays at "1" after its first row and the rate is 0.00.
  EXPECT_EQ(hr.mid(2), (QStringList{"-0,0.00", "1,0.00", "1,0.00", "1,0.00"}));
  const QStringList hrv = MeasureRig::lines(rig.state->hrvFilePath());
  // The HRV time instead alternates between "-0" and "1".
  EXPECT_EQ(column(hrv, 1, 0), (QStringList{"-0", "1", "-0", "1"}));
  // Only the two header lines are written.
  EXPECT_EQ(MeasureRig::lines(rig.state->rawFilePath()).size(), 2);
  EXPECT_EQ(rig.state->rawRowCount(), 0);
}

TEST(MeasureRun, TwentyFiveFramesASecondStillGiveFiftyRows) {
  // Both with and without conditioning, 25 frames a second still become 50 rows a second, so 4 s
  // gives 200 rows.
  for (bool filter : {true, false}) {
    SCOPED_TRACE(filter);
    MeasureRig rig;
    rig.state->setIsFilterOn(filter);
    rig.start();
    rig.feed(25, testsupport::restingPulse());
    rig.advance(4.0);
    EXPECT_EQ(rig.state->rawRowCount(), 200);
    EXPECT_EQ(rawRows(rig.state->rawFilePath()).size(), 200);
    rig.stop();
  }
}

TEST(MeasureRun, WithConditioningOffTheFileHoldsTheResampledReadings) {
  MeasureRig rig;
  rig.state->setIsFilterOn(false);
  rig.start();
  // Every frame carries the same PPG reading of 1000.25 with empty IMU parts.
  rig.feed(50, [](double) { return testsupport::SensorSample{1000.25, {}, {}, {}}; });
  rig.advance(3.0);
  const QList<QStringList> rows = rawRows(rig.state->rawFilePath());
  ASSERT_EQ(rows.size(), 150);
  // The first two seconds are zero even with conditioning off; from row 100 the file shows the
  // reading itself, to three decimals.
  EXPECT_EQ(rows[99][1], "0.000");
  EXPECT_EQ(rows[100][1], "1000.250");
}

TEST(MeasureRun, ManualEventsMarkEveryFollowingRowAndAreCountedPerRow) {
  MeasureRig rig;
  rig.exp->eventTypeSetter(2);
  rig.exp->setEventNames({"이벤트 없음", "A", "B"});
  rig.start();
  rig.feed(50, testsupport::restingPulse());
  rig.advance(2.5);
  // The press comes at 2.5 s, yet the first "2" is at row 100 (2.00 s). The mark applies to every
  // row written after the press, which here includes the whole third second.
  rig.state->_eventSetter(2);
  rig.advance(2.0);
  rig.stop();
  const QStringList codes = column(MeasureRig::lines(rig.state->rawFilePath()), 2, 11);
  // A stop at 4.5 s leaves 200 rows, so the last half second is not in the file.
  ASSERT_EQ(codes.size(), 200);
  EXPECT_EQ(codes.count("0"), 100);
  EXPECT_EQ(codes.count("2"), 100);
  EXPECT_EQ(codes.indexOf("2"), 100);
  const EventCounts& c = rig.state->eventCounts();
  EXPECT_EQ(c.count("0"), 100);
  EXPECT_EQ(c.count("2"), 100);
  // Every written row is counted under exactly one event code.
  EXPECT_EQ(c.count("0") + c.count("1") + c.count("2"), rig.state->rawRowCount());
  EXPECT_EQ(rig.state->selectedRecordEvent(), 2);  // kept for the next run
}

TEST(MeasureRun, PresetEventsFollowTheRowTimes) {
  MeasureRig rig;
  rig.exp->eventTypeSetter(1);
  // The presets cover 1–2 s, 2–3 s and 3–9 s, with both ends of each range included.
  rig.exp->setEventPresets({{"A", "0시 0분 1초", "0시 0분 2초"},
                            {"B", "0시 0분 2초", "0시 0분 3초"},
                            {"A", "0시 0분 3초", "0시 0분 9초"}});
  rig.start();
  rig.feed(50, testsupport::restingPulse());
  rig.advance(5.0);
  rig.stop();
  const QStringList lines = MeasureRig::lines(rig.state->rawFilePath());
  const QStringList codes = column(lines, 2, 11);
  ASSERT_EQ(codes.size(), 250);
  EXPECT_EQ(codes[49], "0");
  EXPECT_EQ(codes[50], "1");   // 1.00
  EXPECT_EQ(codes[100], "1");  // 2.00: the earlier preset wins
  EXPECT_EQ(codes[101], "2");  // 2.02
  EXPECT_EQ(codes[150], "2");  // 3.00
  EXPECT_EQ(codes[151], "1");  // 3.02: a repeated name has its first code
  // Worked counts: code 0 covers rows 0–49, giving 50. Code 1 covers rows 50–100 (51 rows) and
  // 151–249 (99 rows). Code 2 covers rows 101–150, giving 50.
  const EventCounts& c = rig.state->eventCounts();
  EXPECT_EQ(c.count("0"), 50);
  EXPECT_EQ(c.count("1"), 51 + 99);
  EXPECT_EQ(c.count("2"), 50);
}

TEST(MeasureRun, StartAndStopSendTheirCommandsWithTheirWaits) {
  struct Case {
    double level;
    QString brightness;
  } cases[] = {{0.0, "\nset PPG_BRIGHTNESS 64\n"},
               {1.0, "\nset PPG_BRIGHTNESS 128\n"},
               {2.0, "\nset PPG_BRIGHTNESS 255\n"}};
  for (const Case& c : cases) {
    // A fixed clock makes the "SET TIME" text known; at start it is zero-padded as "09:05".
    MeasureRig rig(QDateTime(QDate(2024, 3, 5), QTime(9, 5, 30)));
    // Slider levels 0, 1 and 2 are expected to send brightness 64, 128 and 255.
    rig.registry.find<SettingDeviceViewModel>()->setSlider(c.level);
    QSignalSpy active(rig.state.get(), &MeasureScreenState::isRunActiveChanged);
    rig.state->startSequence();
    EXPECT_TRUE(rig.ble->isMeasuring());
    EXPECT_FALSE(rig.state->isRunActive());  // flips only at the end
    // 0.149 s and then 0.001 s put the checks on both sides of the 150 ms at which the last start
    // command goes out.
    rig.advance(0.149);
    EXPECT_FALSE(rig.state->hasRunTimers());
    rig.advance(0.001);
    EXPECT_TRUE(rig.state->isRunActive());
    EXPECT_TRUE(rig.state->hasRunTimers());
    using Sent = QList<QPair<qint64, QString>>;
    // The pairs are milliseconds and text: brightness at once, ppg_enable after 100 ms, and the
    // time 50 ms after that.
    EXPECT_EQ(
        rig.commands,
        (Sent{{0, c.brightness}, {100, "\nset ppg_enable 1\n"}, {150, "\nSET TIME 09:05\n"}}));
    rig.commands.clear();

    // The stop begins at 150 ms, so its commands go out at 150, 250 and 300 ms. The timers stay
    // alive until the last one.
    rig.state->stopSequence(false);
    EXPECT_FALSE(rig.ble->isMeasuring());
    rig.advance(0.149);
    EXPECT_TRUE(rig.state->hasRunTimers());  // the loops run until the last command
    rig.advance(0.001);
    EXPECT_FALSE(rig.state->hasRunTimers());
    EXPECT_FALSE(rig.state->isRunActive());
    // One change to active at the end of the start and one at the end of the stop.
    EXPECT_EQ(active.count(), 2);
    EXPECT_EQ(
        rig.commands,
        (Sent{{150, "\nSET BPM 0\n"}, {250, "\nset ppg_enable 0\n"}, {300, "\nSET BPM 0\n"}}));
  }
}

TEST(MeasureRun, ClockTimerSendsTheUnpaddedTimeAtEveryNewMinute) {
  // The clock timer runs without a run; at 10:06:58 the next minute begins two seconds later.
  MeasureRig rig(QDateTime(QDate(2024, 3, 5), QTime(10, 6, 58)));
  rig.advance(1.0);
  EXPECT_TRUE(rig.commands.isEmpty());
  rig.advance(1.0);  // 10:07:00
  ASSERT_EQ(rig.commands.size(), 1);
  // Unlike the start's "09:05", this text is not zero-padded.
  EXPECT_EQ(rig.commands[0].second, "\nSET TIME 10:7\n");
  EXPECT_EQ(rig.state->deviceTimeText(), "10:7");
  rig.advance(59.0);
  EXPECT_EQ(rig.commands.size(), 1);
  // 62 s after the start the clock reaches 10:08:00, which sends the second command.
  rig.advance(1.0);
  EXPECT_EQ(rig.commands.size(), 2);
}

TEST(MeasureRun, DoubleStartsAndStopsDuringAStartLeaveNoTimerBehind) {
  MeasureRig rig;
  rig.state->startSequence();
  rig.state->startSequence();  // ignored while the first one waits
  rig.advance(0.06);
  // At 60 ms only the brightness command has gone out. The start stops before its 100 ms
  // ppg_enable, so the expected list below has no "set ppg_enable 1".
  rig.state->stopSequence(false);  // the start gives up at its next wait
  rig.state->startSequence();      // ignored while stopping
  rig.advance(1.0);
  EXPECT_FALSE(rig.state->hasRunTimers());
  EXPECT_FALSE(rig.state->isRunActive());
  EXPECT_FALSE(rig.state->isSequenceRunning());
  QStringList texts;
  for (const auto& c : rig.commands) texts << c.second;
  EXPECT_EQ(texts, (QStringList{"\nset PPG_BRIGHTNESS 255\n", "\nSET BPM 0\n",
                                "\nset ppg_enable 0\n", "\nSET BPM 0\n"}));
  // Only the clock timer is left.
  EXPECT_EQ(rig.scheduler.pendingCount(), 1u);

  // A normal run afterwards, and a second stop that finds nothing to do.
  rig.start();
  EXPECT_TRUE(rig.state->isRunActive());
  rig.stop();
  // A second stop on an idle state sends nothing and leaves no timer.
  rig.stop();
  EXPECT_FALSE(rig.state->isRunActive());
  EXPECT_EQ(rig.scheduler.pendingCount(), 1u);
}

TEST(MeasureRun, FirstHeartRateComesWithTheTenthSecondForAStillWearer) {
  MeasureRig rig;
  // The chart's random source is replaced by a constant function.
  rig.state->setChartRandom([] { return 0.5; });
  rig.start();
  rig.feed(50, testsupport::restingPulse(72));
  rig.advance(9.9);
  // At 9.9 s the rate is still 0; it first appears with the tenth second.
  EXPECT_EQ(rig.state->heartRate(), 0.0);
  EXPECT_FALSE(rig.state->isHrReady());
  EXPECT_TRUE(rig.state->isSignalPresent());
  EXPECT_EQ(rig.state->stableTicks(), 7);
  rig.advance(0.1);
  EXPECT_TRUE(rig.state->isHrReady());
  EXPECT_NEAR(rig.state->heartRate(), 72, 4);
  const QString bpm = "\nSET BPM " + fixed(rig.state->heartRate(), 0) + "\n";
  // The rate just found is sent to the device rounded to a whole number.
  EXPECT_EQ(rig.commands.last().second, bpm);
  // Ten chart points, one a second at x = 1, 2, ...; the newest is the measured rate.
  const QList<ChartData>& hr = rig.state->hrChartData();
  ASSERT_EQ(hr.size(), 10);
  EXPECT_EQ(hr.last().elapsedTime, 10.0);
  EXPECT_EQ(hr.last().value, decimal::roundTo(rig.state->heartRate(), 0));
  // One chart point a second: point 9 at x = 10 holds the rounded rate, and the earlier points are
  // still 0.
  EXPECT_EQ(hr[8].value, 0.0);
}

TEST(MeasureRun, ChartsMoveFivePointsPerTickAndReturnToZeroAtTheStop) {
  MeasureRig rig;
  QSignalSpy series(rig.state.get(), &MeasureScreenState::ppgSeriesUpdated);
  rig.start();
  rig.feed(50, testsupport::restingPulse());
  rig.advance(0.35);
  // Three series updates in 0.35 s, each adding five points at indices 95–99 of a 100-point
  // window, with the chart clock at 0.3.
  EXPECT_EQ(series.count(), 3);
  EXPECT_EQ(series.last().at(0).value<QList<int>>(), (QList<int>{95, 96, 97, 98, 99}));
  EXPECT_NEAR(rig.state->chartClock(), 0.3, 1e-9);
  rig.advance(3.0);
  EXPECT_EQ(rig.state->ppgChartData().size(), 100);
  EXPECT_EQ(rig.state->imuChartData().size(), 100);
  EXPECT_EQ(rig.state->elapsedText(), "00:00:03");
  EXPECT_DOUBLE_EQ(rig.state->imuChartData().last().z_value, 9.81);
  // Button 1 switches the IMU chart to the gyroscope, so its z value changes from 9.81 to 0.25 on
  // the next tick.
  rig.state->pressImuButton(1);
  EXPECT_EQ(rig.state->imuChartTitle(), "Gyroscope (°/s)");
  rig.advance(0.1);
  EXPECT_DOUBLE_EQ(rig.state->imuChartData().last().z_value, 0.25);

  rig.stop();
  // The stop resets every chart to default-constructed points of the same length.
  EXPECT_EQ(rig.state->ppgChartData(), QList<ChartData>(100));
  EXPECT_EQ(rig.state->hrChartData(), QList<ChartData>(10));
  EXPECT_EQ(rig.state->imuChartData(), QList<ChartAxisData>(100));
  EXPECT_EQ(rig.state->elapsedText(), "00:00:00");
  EXPECT_EQ(rig.state->heartRate(), 0.0);
}

TEST(MeasureRun, ChartsCatchUpWhenTooManyValuesWait) {
  MeasureRig rig;
  rig.start();
  rig.state->ppgChartQueue.assign(150, 0.5);
  rig.state->accChartQueue.assign(150, Triple{});
  rig.state->gyroChartQueue.assign(150, Triple{});
  rig.state->magChartQueue.assign(150, Triple{});
  // With 150 values waiting, one tick takes 55 of them, leaving 95. The clock advances by 55 ×
  // 0.02 = 1.1, and the newest point sits at 54 × 0.02 = 1.08.
  rig.state->_graphTick();
  EXPECT_NEAR(rig.state->chartClock(), 1.1, 1e-9);
  EXPECT_EQ(rig.state->ppgChartQueue.size(), 95u);
  EXPECT_EQ(rig.state->ppgChartData().last().elapsedTime, 1.08);
}

TEST(MeasureRun, WithConditioningOffTheChartShowsDecibelsOfTheReading) {
  MeasureRig rig;
  rig.start();
  rig.state->pressFilterButton();
  EXPECT_FALSE(rig.state->isFilterOn());
  ASSERT_EQ(rig.state->ppgChartQueue.size(), 50u);
  EXPECT_EQ(rig.state->accChartQueue.size(), 50u);
  rig.state->ppgChartQueue.assign({256, 512, 9, 10, 1000});
  for (auto* q :
       {&rig.state->accChartQueue, &rig.state->gyroChartQueue, &rig.state->magChartQueue}) {
    q->assign(5, Triple{});
  }
  // A single tick consumes the five queued values; the last five chart points are compared with
  // fixed expected values.
  rig.state->_graphTick();
  QList<double> y;
  for (qsizetype i = 95; i < 100; ++i) y << rig.state->ppgChartData()[i].value;
  EXPECT_EQ(y, (QList<double>{0.0, 13.8629, 0.0, -64.8518, 27.2516}));
  rig.state->pressFilterButton();
  EXPECT_TRUE(rig.state->isFilterOn());
}

TEST(MeasureRun, BatteryLevelIsRoundedToFivePercentEveryTenSeconds) {
  struct Case {
    double level;
    int percent;
  } cases[] = {{83, 85}, {82, 80}, {100, 100}, {2.5, 5}, {0, 0}};
  for (const Case& c : cases) {
    MeasureRig rig;
    rig.start();
    // Both queued levels are used up at the 10 s battery tick, and only the later one is shown.
    rig.ble->batteryLevelQueue = {40, c.level};
    rig.advance(9.9);
    EXPECT_EQ(rig.state->batteryPercent(), 0);
    rig.advance(0.1);
    EXPECT_EQ(rig.state->batteryPercent(), c.percent) << c.level;
    EXPECT_TRUE(rig.ble->batteryLevelQueue.empty());
  }
}

// Stopped at the very moment the acquisition loop hands on a second: those rows still go
// into this run's file, and nothing of this run reaches the next one.
TEST(MeasureRun, SamplesQueuedAtTheStopBelongToThatRun) {
  MeasureRig rig;
  rig.start();
  rig.feed(50, testsupport::restingPulse());
  rig.advance(2.85);
  // The stop's timers are cancelled at 2.85 + 0.15 = 3.0 s, when the third second's rows are
  // handed on, so all 150 rows are written.
  rig.state->stopSequence(false);  // its timers are cancelled at 3.0 s of the run
  rig.advance(0.15);
  const QString first = rig.state->rawFilePath();
  EXPECT_EQ(rig.state->rawRowCount(), 150);
  EXPECT_EQ(rawRows(first).size(), 150);
  EXPECT_TRUE(rig.state->ppgFileQueue.empty());
  EXPECT_TRUE(rig.state->ppgAnalysisQueue.empty());
  EXPECT_TRUE(rig.state->accAnalysisQueue.empty());

  // A later second gives the second run a different file name from the first.
  rig.advance(1.0);  // a new second for the next file's name
  rig.start();
  rig.advance(3.0);
  rig.stop();
  ASSERT_NE(rig.state->rawFilePath(), first);
  const QList<QStringList> rows = rawRows(rig.state->rawFilePath());
  ASSERT_EQ(rows.size(), 150);
  EXPECT_EQ(rows[0][0], "0.00");
  // The second run starts from time 0.00 with its two zero seconds, so no samples carry over from
  // the first run.
  for (int i = 0; i < 100; ++i) EXPECT_EQ(rows[i][1], "0.000") << i;
  EXPECT_EQ(rawRows(first).size(), 150);  // never written again
}

TEST(MeasureRun, FilesReachTheDiskEverySecondDuringTheRun) {
  MeasureRig rig;
  rig.start();
  rig.feed(50, testsupport::restingPulse());
  rig.advance(3.0);
  // Read while the run goes on, as after a crash.
  EXPECT_EQ(rawRows(rig.state->rawFilePath()).size(), 150);
  // Files are read mid-run: after 3 s, HR has 2 headers plus 3 rows and HRV has 1 header plus 3
  // rows.
  EXPECT_EQ(MeasureRig::lines(rig.state->hrFilePath()).size(), 5);
  EXPECT_EQ(MeasureRig::lines(rig.state->hrvFilePath()).size(), 4);
  rig.stop();
}

TEST(MeasureRun, AFolderThatCannotBeMadeLeavesTheRunMeasuringAndSaysWhy) {
  MeasureRig rig;
  QFile blocker(rig.folder.path() + "/not-a-folder");
  ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
  blocker.close();
  // A plain file stands where the folder's parent should be, so the folder cannot be made.
  rig.state->setRecordFolderOverride(blocker.fileName() + "/Senvix Files");
  QSignalSpy catalogue(rig.state.get(), &MeasureScreenState::catalogueStepFinished);
  rig.start();
  rig.feed(50, testsupport::restingPulse());
  rig.advance(12.0);
  EXPECT_FALSE(rig.state->recordingError().isEmpty());
  EXPECT_TRUE(rig.state->rawFileName().isEmpty());
  EXPECT_GT(rig.state->heartRate(), 0.0);
  // The run still measures and counts 12 × 50 rows, even though no file name was set.
  EXPECT_EQ(rig.state->rawRowCount(), 600);
  rig.stop(true);
  ASSERT_EQ(catalogue.count(), 1);
  // The catalogue step is reported once, and as failed.
  EXPECT_FALSE(catalogue[0][0].toBool());
  EXPECT_FALSE(rig.state->isRunActive());
  // A following run in a good folder clears the message.
  rig.state->setRecordFolderOverride(rig.folder.path());
  rig.start();
  EXPECT_TRUE(rig.state->recordingError().isEmpty());
  EXPECT_FALSE(rig.state->rawFileName().isEmpty());
}

// Two runs started in the same second: the second takes the suffix "_2" for all its files and
// never appends to the first run's.
TEST(MeasureRun, ARunStartedInTheSameSecondTakesTheNextFreeSuffix) {
  MeasureRig rig;
  rig.feed(50, testsupport::restingPulse());
  rig.start();
  rig.advance(0.2);
  rig.stop();
  const QString firstRaw = rig.state->rawFilePath();
  rig.start();
  // The stamp comes from the clock at the second start, the same second as the first run.
  const QString stamp = recording::timeStamp(rig.scheduler.now());
  EXPECT_EQ(rig.state->rawFileName(), "Senvix_raw_" + stamp + "_2.csv");
  EXPECT_EQ(rig.state->hrFileName(), "HR_" + stamp + "_2.csv");
  EXPECT_EQ(rig.state->hrvFileName(), "HRV_" + stamp + "_2.csv");
  EXPECT_EQ(rig.state->runFileSuffix(), 2);
  rig.advance(2.0);
  rig.stop();
  EXPECT_EQ(MeasureRig::lines(firstRaw).filter("Record Time").size(), 1);
  EXPECT_EQ(MeasureRig::lines(rig.state->rawFilePath()).filter("Record Time").size(), 1);
  // Raw, HR, HRV, counts and sidecar of each run.
  EXPECT_EQ(QDir(rig.folder.path()).entryList(QDir::Files).size(), 10);
  EXPECT_EQ(QDir(rig.folder.path()).entryList({"*_2.*"}, QDir::Files).size(), 5);
}

// A folder deleted during the run: at the stop every file concerned is an error.
TEST(MeasureRun, FilesThatVanishedDuringTheRunAreErrorsAtTheStop) {
  MeasureRig rig;
  const QString folder = rig.folder.filePath("Senvix Files");
  rig.state->setRecordFolderOverride(folder);
  rig.feed(50, testsupport::restingPulse());
  rig.start();
  rig.advance(3.0);
  ASSERT_TRUE(QDir(folder).removeRecursively());
  rig.advance(3.0);
  // Removing the folder mid-run raises no error until the stop; then the error names each of the
  // three files.
  EXPECT_TRUE(rig.state->recordingError().isEmpty());
  rig.stop();
  const QString error = rig.state->recordingError();
  for (const QString& name :
       {rig.state->rawFileName(), rig.state->hrFileName(), rig.state->hrvFileName()}) {
    EXPECT_TRUE(error.contains(name)) << error.toStdString();
  }
}

TEST(MeasureRun, AStateDiscardedDuringARunLeavesNothingBehind) {
  MeasureRig rig;
  rig.feed(50, testsupport::restingPulse());
  rig.state->startSequence();
  rig.advance(0.06);
  // Discarding the state while its start is waiting also ends measuring and leaves only the feed
  // scheduled.
  rig.state.reset();  // while the start waits
  rig.advance(1.0);
  EXPECT_FALSE(rig.ble->isMeasuring());
  EXPECT_EQ(rig.scheduler.pendingCount(), 1u);  // the feed

  rig.makeState();
  rig.start();
  rig.advance(2.0);
  const QString raw = rig.state->rawFilePath();
  rig.state.reset();  // during the run
  EXPECT_FALSE(rig.ble->isMeasuring());
  rig.advance(5.0);
  EXPECT_EQ(rig.scheduler.pendingCount(), 1u);
  // A state discarded after 2 s leaves 100 rows, and nothing more is written during the next 5 s.
  EXPECT_EQ(rawRows(raw).size(), 100);
}

// The whole link: frames from the simulated sensor through BleController into the run, and
// the run's commands arriving at the sensor.
TEST(MeasureRun, ThroughTheSimulatedSensorLink) {
  VirtualScheduler clock(QDateTime(QDate(2024, 3, 5), QTime(14, 25, 1)));
  ClockDriver driver(clock, &clock);
  SimulatedSensorConfig config;
  config.seed = 3;
  // A heart rate of 72 from time 0, and a fixed seed for repeatable frames.
  config.physiology.hrSchedule = {{0, 72}};
  SimulatedSensor sensor(clock, config);
  QTemporaryDir folder;
  ControllerRegistry registry;
  BleController* ble = registry.put(std::make_unique<BleController>(&sensor));
  ASSERT_TRUE(connectSensor(*ble, sensor.device(), driver));
  {
    MeasureScreenState state(clock, registry);
    state.setRecordFolderOverride(folder.path());
    state.startSequence();
    ASSERT_TRUE(driver.runUntil([&] { return state.isRunActive(); }, 1000));
    EXPECT_TRUE(sensor.ppgEnabled());
    driver.runFor(9900);
    EXPECT_EQ(state.heartRate(), 0.0);
    driver.runFor(100);
    // The first window's rate; how close the rates come is measured by senvix_hr_accuracy.
    EXPECT_GT(state.heartRate(), 40.0);
    driver.runFor(5000);
    state.stopSequence(false);
    driver.runUntil([&] { return !state.isRunActive(); }, 1000);
    // The last writes are still on their way: they arrive, then the link closes.
    ASSERT_TRUE(closeSensorLink(*ble, driver));
    EXPECT_FALSE(sensor.isConnected());
    EXPECT_FALSE(sensor.ppgEnabled());
    // The run lasts from its start until the stop at 15 s, giving 15 × 50 rows.
    EXPECT_EQ(state.rawRowCount(), 15 * 50);

    QStringList sent = sensor.receivedCommands();
    ASSERT_GE(sent.size(), 6);
    EXPECT_EQ(sent.mid(0, 3),
              (QStringList{"set PPG_BRIGHTNESS 255", "set ppg_enable 1", "SET TIME 14:25"}));
    EXPECT_EQ(sent.mid(sent.size() - 3),
              (QStringList{"SET BPM 0", "set ppg_enable 0", "SET BPM 0"}));
    // One heart rate a second from the analysis: 0 during the warm-up, then the rate.
    const QStringList bpm = sent.mid(3, sent.size() - 6);
    // Fifteen BPM commands, one per second, lie between the three start and three stop commands.
    // The first nine are 0, and the tenth (index 9) carries the first rate.
    ASSERT_EQ(bpm.size(), 15);
    EXPECT_EQ(bpm.count("SET BPM 0"), 9);
    EXPECT_EQ(bpm.indexOf(QRegularExpression("SET BPM [1-9][0-9]*")), 9);
  }
  registry.clear();
}

}  // namespace
