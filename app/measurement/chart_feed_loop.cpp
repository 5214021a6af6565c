// Chart feed loop: spreads each second's 50 values over ten ticks of five points, keeps the
// PPG and motion charts at their newest 100 points and tells the series what changed.

#include <cmath>

#include "algorithm/decimal.h"
#include "measurement/measure_screen_state.h"

using namespace std::chrono_literals;

namespace {
constexpr int kChartPoints = 100;
constexpr int kPointsPerTick = 5;

Triple takeFront(std::deque<Triple>& q) {
  // The queues hold equal counts; an empty one gives a zero point rather than a crash.
  if (q.empty()) return Triple{};
  const Triple t = q.front();
  q.pop_front();
  return t;
}

void dropFront(std::deque<Triple>& q, std::size_t n) {
  q.erase(q.begin(), q.begin() + static_cast<std::ptrdiff_t>(std::min(n, q.size())));
}
}  // namespace

void MeasureScreenState::_startGraphTimer() {
  chartClock_ = 0.0;
  scheduler_.cancel(graphTimer_);
  graphTimer_ = scheduler_.every(100ms, [this] { _graphTick(); });
}

void MeasureScreenState::_graphTick() {
  // Falling behind: drop the oldest second and move the clock to the data's time.
  if (ppgChartQueue.size() > static_cast<std::size_t>(kChartPoints)) {
    chartClock_ += static_cast<double>(ppgChartQueue.size() - kChartPoints) * 0.02;
    ppgChartQueue.erase(ppgChartQueue.begin(), ppgChartQueue.begin() + kSamplesPerSecond);
    dropFront(accChartQueue, kSamplesPerSecond);
    dropFront(gyroChartQueue, kSamplesPerSecond);
    dropFront(magChartQueue, kSamplesPerSecond);
  }
  if (ppgChartQueue.empty()) return;
  formattedElapsed(chartClock_);

  bool imuChanged = false;
  for (int i = 0; i < kPointsPerTick && !ppgChartQueue.empty(); ++i) {
    if (ppgChartData_.size() >= kChartPoints) ppgChartData_.removeFirst();
    const double v = ppgChartQueue.front();
    ppgChartQueue.pop_front();
    double y = v;
    if (!isFilterOn_) y = v >= 10 ? 20 * std::log(v / 256) : 0.0;
    const double x = decimal::roundTo(chartClock_, 2);
    ppgChartData_.append(ChartData{x, decimal::roundTo(y, 4)});

    if (imuChartData_.size() >= kChartPoints) imuChartData_.removeFirst();
    const Triple a = takeFront(accChartQueue);
    const Triple g = takeFront(gyroChartQueue);
    const Triple m = takeFront(magChartQueue);
    const Triple* shown = isAccChartVisible_    ? &a
                          : isGyroChartVisible_ ? &g
                          : isMagChartVisible_  ? &m
                                                : nullptr;
    if (shown) imuChartData_.append(ChartAxisData{x, (*shown)[0], (*shown)[1], (*shown)[2]});
    imuChanged = true;
    ++pointsSinceUpdate_;
    chartClock_ += 0.02;
  }
  emit ppgChartDataChanged();
  if (imuChanged) emit imuChartDataChanged();

  if (pointsSinceUpdate_ >= kPointsPerTick) {
    const int k = pointsSinceUpdate_;
    const int n = static_cast<int>(imuChartData_.size());
    QList<int> added, removed;
    for (int i = n - k; i < n; ++i) added.append(i);
    for (int i = 0; i < k; ++i) removed.append(i);
    emit ppgSeriesUpdated(added, removed);
    emit imuSeriesUpdated(added, removed);
    refresh(QStringLiteral("chart"));
    refresh(QStringLiteral("axis_chart"));
    pointsSinceUpdate_ = 0;
  }
}
