// Measurement runs on the virtual clock checked against a second, deliberately plain
// implementation of the loops written here from their description: the heart rate and HRV of
// the run's files must agree with it row by row, through steps of the heart rate, motion of
// every level, a lost signal and a second run.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <numbers>
#include <optional>

#include "algorithm/decimal.h"
#include "algorithm/detrendPolynomial.h"
#include "algorithm/estimateDtw.h"
#include "algorithm/hrvCalculator.h"
#include "algorithm/peakFind.h"
#include "bluetooth/ble_controller.h"
#include "bluetooth/ppg_model.h"
#include "support/measure_rig.h"

using testsupport::MeasureRig;

namespace {

// ---- the analysis loop, step by step ------------------------------------------------------

struct ReferenceAnalysis {
  // Kept by the loop, made afresh at each start.
  std::vector<double> analysisBuffer;
  double lastInterval = 0.0;
  std::optional<RealTimeHRVCalculator> hrvCalculator;
  // Fields of the screen state the loop writes.
  int stableTicks = 0;
  bool isHrReady = true;
  bool isSignalPresent = false;
  double motionLevel = 0.0;
  bool isMoving = false;
  std::vector<double> hrHistory;
  int outlierRun = 0;
  double heartRate = 0.0;
  HRVResult latestHrv = HRVResult::zero();

  void start() {
    analysisBuffer.assign(50, 0.0);
    lastInterval = 0.0;
    stableTicks = 0;
    outlierRun = 0;
    isHrReady = false;
    latestHrv = HRVResult::zero();
    hrvCalculator.emplace();
  }

  // What the stop's reset does to the analysis values.
  void stop() {
    heartRate = 0.0;
    hrHistory.clear();
  }

  static double mean(const std::vector<double>& values) {
    double sum = 0.0;
    for (double v : values) sum += v;
    return sum / static_cast<double>(values.size());
  }

  static std::vector<double> detrend(const std::vector<double>& buffer, int degree) {
    PolynomialDetrendProcessor p(buffer, 100, degree, {});
    return p.process();
  }

  // One tick that finds `ppg` and `acc` in the analysis queues. True when a window was
  // analysed.
  bool tick(const std::vector<double>& ppg, const std::vector<Triple>& acc) {
    analysisBuffer.insert(analysisBuffer.end(), ppg.begin(), ppg.end());
    if (analysisBuffer.size() < 100) return false;

    if (stableTicks < 8) {
      isHrReady = false;
      if (!isMoving) stableTicks = stableTicks + 1;
    }

    double s = 0.0;
    for (double v : analysisBuffer) s += v;
    if (s == 0) {
      isSignalPresent = false;
      stableTicks = 0;
      heartRate = 0.0;
      hrHistory.clear();
    } else {
      isSignalPresent = true;
    }

    const double n = static_cast<double>(acc.size());
    motionLevel = 0.0;
    for (int axis = 0; axis < 3; ++axis) {
      double m = 0.0;
      for (const Triple& t : acc) m += t[axis];
      m = m / n;
      double var = 0.0;
      for (const Triple& t : acc) var += (t[axis] - m) * (t[axis] - m);
      var = var / n;
      motionLevel += std::sqrt(var);
    }
    isMoving = motionLevel > 5;

    if (stableTicks >= 8 && isSignalPresent) {
      isHrReady = true;
      std::vector<double> intervals = beatIntervals(detrend(analysisBuffer, 2), 0.2);
      const double m = motionLevel;
      int degree = 0;
      if (m >= 2 && m < 8) {
        degree = 5;
      } else if (m >= 8) {
        degree = (m >= 20 && heartRate >= 140) ? 25 : 7;
      }
      if (degree != 0) intervals = beatIntervals(detrend(analysisBuffer, degree), 0.25);

      if (hrHistory.size() > 30) hrHistory.erase(hrHistory.begin());
      if (!intervals.empty()) {
        outlierRun = 0;
        const double l = mean(intervals);
        hrHistory.push_back(60 / l);
        heartRate = mean(hrHistory);
        latestHrv = hrvCalculator->addInterval(l);
        lastInterval = l;
      } else if (lastInterval > 0) {
        latestHrv = hrvCalculator->addInterval(lastInterval);
      }
    } else {
      latestHrv = HRVResult::nan();
    }
    analysisBuffer.erase(analysisBuffer.begin(), analysisBuffer.begin() + 50);
    return true;
  }

  std::vector<double> beatIntervals(const std::vector<double>& d, double lowerBound) {
    const double mu = mean(d);
    double sq = 0.0;
    for (double v : d) sq += (v - mu) * (v - mu);
    const double sigma = std::sqrt(sq / static_cast<double>(d.size()));
    const std::vector<int> peaks = PeakDetector::findPeaks(d, mu + 0.5 * sigma);

    std::vector<double> accepted;
    for (std::size_t i = 1; i < peaks.size(); ++i) {
      const double k = (peaks[i] - peaks[i - 1]) * 0.02;
      if (!(lowerBound < k && k < 1.5)) continue;
      const double hr = heartRate;
      if (std::isnan(hr) || hr <= 0) {
        accepted.push_back(k);
      } else if (hrHistory.size() < 30) {
        accepted.push_back(k);
      } else if (std::fabs(hr - 60 / k) / hr < 0.2) {
        outlierRun = 0;
        accepted.push_back(k);
      } else {
        outlierRun = outlierRun + 1;
        if (outlierRun >= 15) {
          hrHistory.erase(hrHistory.begin());
          hrHistory.push_back(60 / k);
          heartRate = mean(hrHistory);
        }
      }
    }
    return accepted;
  }
};

// ---- driving a run callback by callback ---------------------------------------------------

// Runs the virtual clock one due callback at a time for `seconds`, calling `look` after each,
// so that values handed from one loop to the next can be seen before they are taken.
void runStepwise(MeasureRig& rig, double seconds, const std::function<void()>& look) {
  const std::int64_t end = rig.scheduler.elapsedMs() + std::llround(seconds * 1000);
  for (std::int64_t due = rig.scheduler.nextDueMs(); due >= 0 && due <= end;
       due = rig.scheduler.nextDueMs()) {
    rig.scheduler.runNext();
    look();
  }
  rig.scheduler.advanceTo(end);
}

// What the HR and HRV files must hold: the values after 0, 1, 2, ... analysed windows.
struct Expected {
  QStringList hr;
  QList<QStringList> hrv;

  void note(const ReferenceAnalysis& a) {
    hr << QString::fromStdString(decimal::formatFixed(a.heartRate, 2));
    QStringList fields;
    for (double v : a.latestHrv.toList())
      fields << QString::fromStdString(decimal::formatFixed(v, 1));
    hrv << fields;
  }
};

// Feeds every second the analysis loop is handed to the reference, as the run hands it on.
class ReferenceTap {
 public:
  explicit ReferenceTap(MeasureRig& rig) : rig_(rig) {}

  // The reference starts with the run's start sequence.
  void begin() {
    reference.start();
    expected = {};
    expected.note(reference);
  }
  void start() {
    rig_.state->startSequence();
    begin();
    run(0.15);
  }
  void stop() {
    rig_.state->stopSequence(false);
    run(0.15);
    reference.stop();
  }
  void run(double seconds) {
    runStepwise(rig_, seconds, [this] { look(); });
  }

  ReferenceAnalysis reference;
  Expected expected;

 private:
  void look() {
    const MeasureScreenState& s = *rig_.state;
    // The acquisition loop fills the analysis queues once a second; the analysis loop
    // empties them at its next tick.
    if (s.ppgAnalysisQueue.empty()) {
      waiting_ = false;
      return;
    }
    if (waiting_) return;
    waiting_ = true;
    const std::vector<double> ppg(s.ppgAnalysisQueue.begin(), s.ppgAnalysisQueue.end());
    const std::vector<Triple> acc(s.accAnalysisQueue.begin(), s.accAnalysisQueue.end());
    if (reference.tick(ppg, acc)) expected.note(reference);
  }

  MeasureRig& rig_;
  bool waiting_ = false;
};

// Compares the data rows of a run's HR and HRV files with what the reference expects.
void expectFilesAgree(const MeasureScreenState& state, const Expected& expected, int seconds) {
  const QStringList hr = MeasureRig::lines(state.hrFilePath()).mid(2);
  const QStringList hrv = MeasureRig::lines(state.hrvFilePath()).mid(1);
  // The row timer writes its row just before the analysis loop takes the same second, so
  // row j holds the values after j windows.
  ASSERT_EQ(hr.size(), seconds);
  ASSERT_EQ(hrv.size(), seconds);
  ASSERT_GE(expected.hr.size(), seconds);
  int hrMismatches = 0, hrvMismatches = 0;
  for (int j = 0; j < seconds; ++j) {
    const QString value = hr[j].section(',', 1);
    if (value != expected.hr[j] && ++hrMismatches <= 5) {
      ADD_FAILURE() << "HR row " << j << ": " << value.toStdString() << ", expected "
                    << expected.hr[j].toStdString();
    }
    const QStringList fields = hrv[j].split(',').mid(1);
    if (fields != expected.hrv[j] && ++hrvMismatches <= 5) {
      ADD_FAILURE() << "HRV row " << j << ": " << fields.join(',').toStdString() << "\n expected "
                    << expected.hrv[j].join(',').toStdString();
    }
  }
  EXPECT_EQ(hrMismatches, 0);
  EXPECT_EQ(hrvMismatches, 0);
}

// ---- the wearer ---------------------------------------------------------------------------

struct Motion {
  double from, to, level;
};

// A wearer from the physiological model with heart-rate steps; the accelerometer shakes with
// a chosen motion level (x alternating ±level from sample to sample), the PPG is disturbed
// in the same episodes, and the optical signal is exactly 0 while `lostFrom`..`lostTo`.
testsupport::SignalAt wearer(std::vector<HrPoint> hr, std::vector<Motion> motion, double lostFrom,
                             double lostTo) {
  PhysiologyParams p;
  p.hrSchedule = std::move(hr);
  for (const Motion& m : motion) p.motion.push_back({m.from, m.to, m.level / 12.0});
  auto model = std::make_shared<PpgModel>(7, p);
  auto count = std::make_shared<long>(0);
  return [=](double t) {
    testsupport::SensorSample s;
    const ModelSample m = model->sample(t, 1.0);
    s.ppg = (t >= lostFrom && t < lostTo) ? 0.0 : m.ppg;
    double level = 0;
    for (const Motion& e : motion) {
      if (t >= e.from && t < e.to) level = e.level;
    }
    const double sign = (++*count % 2 == 0) ? 1.0 : -1.0;
    s.acc = {0.3 + sign * level, -0.2, 9.8};
    s.gyro = m.gyro;
    s.mag = m.mag;
    return s;
  };
}

// Two runs of a wearer whose heart rate steps up a little (inside and just outside the
// tolerance of the outlier rule), jumps, drops, and is lost for a few seconds; who moves
// during warm-ups (just above the still limit) and at every level that changes the second
// pass. The files of both runs must agree with the reference.
TEST(MeasureReference, HeartRateAndHrvFilesFollowTheAnalysisRules) {
  MeasureRig rig;
  rig.state->setChartRandom([] { return 0.5; });
  ReferenceTap tap(rig);
  const std::vector<Motion> motion = {{3, 7, 5.5},       // warm-up: moving, though only just
                                      {25, 29, 3.5},     // second pass of degree 5
                                      {35, 39, 12},      // degree 7
                                      {100, 106, 25},    // degree 25 at a high rate
                                      {119, 123, 5.5},   // the warm-up after the lost signal
                                      {180, 184, 5.5}};  // the warm-up of the second run
  const std::vector<HrPoint> hr = {{0, 68},    {60, 68},   {60, 83},   {85, 83},   {85, 150},
                                   {115, 150}, {115, 105}, {168, 105}, {168, 150}, {175, 150},
                                   {175, 95},  {195, 95},  {195, 78}};
  // Samples fall between the loops' ticks, 50 a second.
  rig.state->startSequence();
  tap.begin();
  tap.run(0.005);
  rig.feed(50, wearer(hr, motion, 115, 119));
  tap.run(0.145);
  ASSERT_TRUE(rig.state->isRunActive());

  tap.run(172.5);  // stop in the middle of a second
  ASSERT_GT(tap.reference.outlierRun, 0) << "the first run should end inside a run of outliers";
  EXPECT_EQ(rig.state->outlierRun(), tap.reference.outlierRun);
  tap.stop();
  expectFilesAgree(*rig.state, tap.expected, 172);

  tap.run(2.35);
  const QString firstRun = rig.state->hrFilePath();
  tap.start();
  // The count shows in no file (a run's first accepted window clears it too): read the state.
  EXPECT_EQ(rig.state->outlierRun(), 0) << "a run starts without outliers";
  tap.run(35.5);
  tap.stop();
  ASSERT_NE(rig.state->hrFilePath(), firstRun);
  expectFilesAgree(*rig.state, tap.expected, 35);
}

// The analysis loop looks for a full window every 250 ms: a window handed over just after a
// tick waits for the next one, and the window still waiting behind it for the one after.
TEST(MeasureReference, TheAnalysisLoopTakesWaitingWindowsEveryQuarterSecond) {
  MeasureRig rig;
  rig.start();  // the loops start at 150 ms
  rig.advance(0.01);
  rig.state->ppgAnalysisQueue.assign(100, 1.0);
  rig.state->accAnalysisQueue.assign(50, Triple{0.0, 0.0, 9.8});
  rig.advance(0.9);  // no sensor data: nothing else reaches the loop
  QList<qint64> analysed;
  for (const auto& [ms, text] : rig.commands) {
    if (text.startsWith(QStringLiteral("\nSET BPM"))) analysed << ms;
  }
  EXPECT_EQ(analysed, (QList<qint64>{400, 650}));
}

// ---- the acquisition loop's smoothing windows -----------------------------------------------

FilterWindows windowsForMedian(double median) {
  if (median < 140) return {15, 15, 5};
  if (median < 170) return {8, 8, 4};
  if (median < 190) return {4, 7, 4};
  return {3, 4, 3};
}

// A pulse that changes speed: the windows follow the median of the 14 newest coarse
// estimates, so they move only once enough new estimates outweigh the old ones.
TEST(MeasureReference, SmoothingWindowsFollowTheMedianOfTheNewestEstimates) {
  MeasureRig rig;
  rig.state->startSequence();
  rig.advance(0.005);
  rig.feed(50, [](double t) {
    testsupport::SensorSample s;
    const double bpm = t < 20 ? 200 : 75;
    s.ppg = 30000 + 1000 * std::sin(2 * std::numbers::pi * bpm / 60 * t);
    s.acc = {0.01, -0.02, 9.81};
    return s;
  });
  rig.advance(0.145);  // the start sequence's end drops what came before it
  ASSERT_TRUE(rig.state->isRunActive());

  std::vector<double> window(100, 0.0);
  std::vector<int> history;
  std::vector<double> batch;
  int ticks = 0;
  QList<FilterWindows> seen;
  runStepwise(rig, 40.0, [&] {
    const std::deque<double>& queue = rig.ble->ppgQueue;
    if (!queue.empty()) {
      batch.assign(queue.begin(), queue.end());
      return;
    }
    if (batch.empty()) return;
    // The get-data tick has just taken this second.
    ++ticks;
    ASSERT_EQ(batch.size(), 50u);  // 50 samples resample to themselves
    if (window.size() > 50) window.erase(window.begin(), window.begin() + 50);
    window.insert(window.end(), batch.begin(), batch.end());
    batch.clear();
    const double m = rig.state->motionLevel();
    const double hr = rig.state->heartRate();
    int degree = 2;
    if (m > 2 && m <= 8) {
      degree = 5;
    } else if (m > 8) {
      degree = (m > 20 && hr > 140) ? 25 : 7;
    }
    PolynomialDetrendProcessor detrender(window, 100, degree, {});
    history.push_back(estimateBpmByDTW(detrender.process()));
    if (history.size() >= 15) history.erase(history.begin());
    std::vector<int> sorted = history;
    std::sort(sorted.begin(), sorted.end());
    const std::size_t n = sorted.size();
    const double median = n % 2 == 1 ? sorted[n / 2] : (sorted[n / 2 - 1] + sorted[n / 2]) / 2.0;
    const FilterWindows expected = windowsForMedian(median);
    const FilterWindows actual{rig.state->maWindow(), rig.state->wmaWindow(),
                               rig.state->finalMaWindow()};
    EXPECT_EQ(actual, expected) << "tick " << ticks << ", median " << median;
    if (seen.isEmpty() || !(seen.last() == actual)) seen << actual;
  });
  EXPECT_EQ(ticks, 40);
  // The zeros of the start, the fast pulse, then the slow one once seven slow estimates
  // stand against seven fast ones.
  EXPECT_EQ(seen, (QList<FilterWindows>{{15, 15, 5}, {3, 4, 3}, {15, 15, 5}}));
}

}  // namespace
