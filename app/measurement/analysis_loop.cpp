// Analysis loop: every 250 ms, whenever two seconds of PPG are waiting, decide whether there
// is a signal and how much the wearer moves, find the beats after a still warm-up, update the
// heart rate and the HRV, tell the sensor and plot one heart-rate point.

#include <cmath>
#include <numeric>

#include "algorithm/decimal.h"
#include "algorithm/detrendPolynomial.h"
#include "algorithm/hrvCalculator.h"
#include "algorithm/peakFind.h"
#include "measurement/measure_screen_state.h"

using namespace std::chrono_literals;

namespace {
// Samples per analysis window, two seconds at 50 per second. The buffer advances one second per
// window, so each window overlaps the previous one by half.
constexpr std::size_t kWindow = 2 * kSamplesPerSecond;
// Number of still windows needed before beats are searched for.
constexpr int kWarmupWindows = 8;
// beatIntervals starts rejecting intervals far from the current rate once this many rates are
// known. The history is trimmed so it holds at most 31.
constexpr std::size_t kHrHistoryLimit = 30;
constexpr int kOutlierRunLimit = 15;
constexpr int kHrChartPoints = 10;

std::vector<double> detrend(const std::vector<double>& buffer, int degree) {
  PolynomialDetrendProcessor p(buffer, static_cast<int>(kWindow), degree);
  return p.process();
}

// Divides by the count, so it needs a non-empty vector.
double meanOf(const std::vector<double>& v) {
  double s = 0.0;
  for (double x : v) s += x;
  return s / static_cast<double>(v.size());
}

// Degree of the second pass, 0 for none.
int secondPassDegree(double m, double hr) {
  // Motion below 2 needs no second pass, and 2 to below 8 takes degree 5. From 8 it is 7, or 25
  // only when motion reaches 20 and the rate is at least 140: m 25 with hr 150 gives 25, but m 25
  // with hr 120 gives 7.
  if (m >= 2 && m < 8) return 5;
  if (m >= 8) return (m >= 20 && hr >= 140) ? 25 : 7;
  return 0;
}
}  // namespace

void MeasureScreenState::_startAnalysisTimer() {
  analysis_ = AnalysisLoop{};
  setValue(stableTicks_, 0, &MeasureScreenState::stableTicksChanged);
  outlierRun_ = 0;
  setValue(isHrReady_, false, &MeasureScreenState::isHrReadyChanged);
  latestHrv_ = std::make_unique<HRVResult>(HRVResult::zero());
  emit latestHrvChanged();
  hrvCalculator_ = std::make_unique<RealTimeHRVCalculator>();
  scheduler_.cancel(analysisTimer_);
  analysisTimer_ = scheduler_.every(250ms, [this] { _analysisTick(); });
}

std::vector<double> MeasureScreenState::beatIntervals(const std::vector<double>& d,
                                                      double lowerBound) {
  const double mu = meanOf(d);
  double sq = 0.0;
  for (double v : d) sq += (v - mu) * (v - mu);
  // A peak must rise above the mean by half the population standard deviation of the detrended
  // window.
  const double threshold = mu + 0.5 * std::sqrt(sq / static_cast<double>(d.size()));
  const std::vector<int> peaks = PeakDetector::findPeaks(d, threshold);

  std::vector<double> accepted;
  for (std::size_t i = 1; i < peaks.size(); ++i) {
    // The peak distance in samples times 0.02 s gives the interval. It must lie strictly between
    // lowerBound and 1.5 s, so a bound of 0.2 admits 40 to 300 beats per minute.
    const double k = (peaks[i] - peaks[i - 1]) * 0.02;
    if (!(k > lowerBound && k < 1.5)) continue;
    const double hr = heartRate_;
    // Until 30 rates are known, or while there is no rate yet, every interval in range is kept.
    if (std::isnan(hr) || hr <= 0 || hrHistory_.size() < kHrHistoryLimit) {
      accepted.push_back(k);
      continue;
    }
    // Relative distance from the current rate. At 75 bpm an interval of 0.8 s (75 bpm) gives 0 and
    // is kept, while 0.5 s (120 bpm) gives 0.6 and is dropped.
    const double p = std::fabs(hr - 60 / k) / hr;
    if (p < 0.2) {
      outlierRun_ = 0;
      accepted.push_back(k);
      continue;
    }
    // A real change of rate shows as a long run of outliers: follow it.
    if (++outlierRun_ >= kOutlierRunLimit) {
      if (!hrHistory_.empty()) hrHistory_.erase(hrHistory_.begin());
      hrHistory_.push_back(60 / k);
      setValue(heartRate_, meanOf(hrHistory_), &MeasureScreenState::heartRateChanged);
    }
  }
  return accepted;
}

void MeasureScreenState::_analysisTick() {
  std::vector<double>& buffer = analysis_.analysisBuffer;
  buffer.insert(buffer.end(), ppgAnalysisQueue.begin(), ppgAnalysisQueue.end());

  if (buffer.size() >= kWindow) {
    // Warm-up: eight windows whose previous window was still.
    if (stableTicks_ < kWarmupWindows) {
      setValue(isHrReady_, false, &MeasureScreenState::isHrReadyChanged);
      // isMoving_ still holds the previous window's verdict here, since it is updated further down
      // this tick.
      if (!isMoving_)
        setValue(stableTicks_, stableTicks_ + 1, &MeasureScreenState::stableTicksChanged);
    }

    double sum = 0.0;
    for (double v : buffer) sum += v;
    // An all-zero window, like those the acquisition loop queues in its warm-up seconds, means no
    // signal. Warm-up restarts, and the rate and its history are dropped.
    if (sum == 0.0) {
      setValue(isSignalPresent_, false, &MeasureScreenState::isSignalPresentChanged);
      setValue(stableTicks_, 0, &MeasureScreenState::stableTicksChanged);
      setValue(heartRate_, 0.0, &MeasureScreenState::heartRateChanged);
      hrHistory_.clear();
    } else {
      setValue(isSignalPresent_, true, &MeasureScreenState::isSignalPresentChanged);
    }

    // All four analysis queues are emptied at the end of every tick, so motion is judged from the
    // accelerometer samples queued since the previous tick. With none, the old level stays.
    if (!accAnalysisQueue.empty()) {
      setValue(motionLevel_, motionLevelOf(accAnalysisQueue),
               &MeasureScreenState::motionLevelChanged);
      setValue(isMoving_, motionLevel_ > 5, &MeasureScreenState::isMovingChanged);
    }

    if (stableTicks_ >= kWarmupWindows && isSignalPresent_) {
      setValue(isHrReady_, true, &MeasureScreenState::isHrReadyChanged);
      // The first pass uses a degree-2 detrend. When motion calls for it, a second pass with a
      // higher degree and a 0.25 s lower bound replaces those intervals.
      std::vector<double> intervals = beatIntervals(detrend(buffer, 2), 0.2);
      if (const int degree = secondPassDegree(motionLevel_, heartRate_); degree > 0) {
        intervals = beatIntervals(detrend(buffer, degree), 0.25);
      }
      if (hrHistory_.size() > kHrHistoryLimit) hrHistory_.erase(hrHistory_.begin());
      if (!intervals.empty()) {
        outlierRun_ = 0;
        const double l = meanOf(intervals);
        hrHistory_.push_back(60 / l);
        setValue(heartRate_, meanOf(hrHistory_), &MeasureScreenState::heartRateChanged);
        latestHrv_ = std::make_unique<HRVResult>(hrvCalculator_->addInterval(l));
        emit latestHrvChanged();
        analysis_.lastInterval = l;
      } else if (analysis_.lastInterval > 0) {
        latestHrv_ =
            std::make_unique<HRVResult>(hrvCalculator_->addInterval(analysis_.lastInterval));
        emit latestHrvChanged();
      }
    } else {
      // Before readiness, or without signal, the HRV shows NaN rather than the zero set at start.
      latestHrv_ = std::make_unique<HRVResult>(HRVResult::nan());
      emit latestHrvChanged();
    }

    sendData(QStringLiteral("\nSET BPM ") +
             QString::fromStdString(decimal::formatFixedUnsignedZero(heartRate_, 0)) +
             QStringLiteral("\n"));

    if (hrChartData_.size() >= kHrChartPoints) hrChartData_.removeFirst();
    double y = heartRate_;
    // Rates above 45 get a small offset from takeChartRandom before being rounded to whole beats.
    if (heartRate_ > 45) y = heartRate_ + (takeChartRandom() * 0.2 - 0.1);
    hrChartData_.append(
        ChartData{decimal::roundTo(analysis_.hrChartClock, 2), decimal::roundTo(y, 0)});
    analysis_.hrChartClock += 1.0;
    emit hrChartDataChanged();
    // The newest of the ten points is reported as added and index 0 as removed.
    emit hrSeriesUpdated({kHrChartPoints - 1}, {0});
    refresh(QStringLiteral("hr_chart"));

    // Dropping the older second means the next window needs only one more second of samples.
    buffer.erase(buffer.begin(), buffer.begin() + kSamplesPerSecond);
  }
  ppgAnalysisQueue.clear();
  accAnalysisQueue.clear();
  gyroAnalysisQueue.clear();
  magAnalysisQueue.clear();
}
