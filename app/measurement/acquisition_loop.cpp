// Acquisition loop: once a second, drain the sensor queues, resample the second to 50
// samples, condition the PPG and hand the results to the chart, analysis and file queues.

#include "algorithm/detrendPolynomial.h"
#include "algorithm/estimateDtw.h"
#include "algorithm/movingAverage.h"
#include "bluetooth/ble_controller.h"
#include "measurement/measure_screen_state.h"

using namespace std::chrono_literals;

void MeasureScreenState::_startGetDataTimer() {
  acquisition_ = AcquisitionLoop{};
  // The charts begin with one blank second.
  ppgChartQueue.insert(ppgChartQueue.end(), kSamplesPerSecond, 0.0);
  accChartQueue.insert(accChartQueue.end(), kSamplesPerSecond, Triple{});
  gyroChartQueue.insert(gyroChartQueue.end(), kSamplesPerSecond, Triple{});
  magChartQueue.insert(magChartQueue.end(), kSamplesPerSecond, Triple{});
  // Samples from before the start are not part of the run; the battery queues are kept.
  if (ble_) {
    ble_->ppgQueue.clear();
    ble_->accQueue.clear();
    ble_->gyroQueue.clear();
    ble_->magQueue.clear();
  }
  scheduler_.cancel(getDataTimer_);
  getDataTimer_ = scheduler_.every(1s, [this] { _getDataTick(); });
}

namespace {
template <class Out, class Q>
std::vector<Out> takeAll(Q& queue) {
  std::vector<Out> out(queue.begin(), queue.end());
  queue.clear();
  return out;
}

// The four sensor queues grow together; an empty motion batch is only a guard.
std::vector<Triple> resampleAxis(const std::vector<Triple>& batch) {
  return batch.empty() ? std::vector<Triple>(kSamplesPerSecond, Triple{})
                       : interpolationAxis(batch);
}

template <class T>
void appendAll(std::deque<T>& to, const std::vector<T>& values) {
  to.insert(to.end(), values.begin(), values.end());
}
}  // namespace

void MeasureScreenState::_getDataTick() {
  if (!ble_) return;
  const std::vector<double> ppgBatch = takeAll<double>(ble_->ppgQueue);
  const std::vector<Triple> accBatch = takeAll<Triple>(ble_->accQueue);
  const std::vector<Triple> gyroBatch = takeAll<Triple>(ble_->gyroQueue);
  const std::vector<Triple> magBatch = takeAll<Triple>(ble_->magQueue);
  if (ppgBatch.empty()) return;

  const std::vector<double> raw50 = interpolateToFixedLength(ppgBatch);
  const std::vector<double> zeros(kSamplesPerSecond, 0.0);
  const bool warmingUp = acquisition_.warmupTicks < 2;

  if (isFilterOn_) {
    std::vector<double>& window = acquisition_.ppgWindow;
    if (window.size() > static_cast<std::size_t>(kSamplesPerSecond)) {
      window.erase(window.begin(), window.begin() + kSamplesPerSecond);
    }
    window.insert(window.end(), raw50.begin(), raw50.end());

    const int degree = acquisitionDetrendDegree(motionLevel_, heartRate_);
    PolynomialDetrendProcessor detrender(window, 2 * kSamplesPerSecond, degree);
    const std::vector<double> detrended = detrender.process();
    const std::vector<double> normalized = normalizeToMinusOneToOne(detrended);

    std::vector<int>& history = acquisition_.bpmHistory;
    history.push_back(estimateBpmByDTW(detrended));
    if (history.size() >= 15) history.erase(history.begin());
    const FilterWindows w = filterWindowsForBpm(medianOf(history));
    if (w.maWindow != maWindow_ || w.wmaWindow != wmaWindow_ || w.finalMaWindow != finalMaWindow_) {
      maWindow_ = w.maWindow;
      wmaWindow_ = w.wmaWindow;
      finalMaWindow_ = w.finalMaWindow;
      emit filterWindowsChanged();
    }
    maFilter_->updateWindowSize(maWindow_);
    wmaFilter_->updateWindowSize(wmaWindow_);
    finalMaFilter_->updateWindowSize(finalMaWindow_);

    // The older second of the window leaves the loop, so conditioned PPG trails by a second.
    std::vector<double> conditioned;
    conditioned.reserve(kSamplesPerSecond);
    for (int i = 0; i < kSamplesPerSecond; ++i) {
      conditioned.push_back(
          finalMaFilter_->filter(maFilter_->filter(wmaFilter_->filter(normalized[i]))));
    }
    appendAll(ppgChartQueue, warmingUp ? zeros : conditioned);
    appendAll(ppgAnalysisQueue, warmingUp ? zeros : raw50);
    appendAll(ppgFileQueue, warmingUp ? zeros : conditioned);
  } else {
    const std::vector<double>& out = warmingUp ? zeros : raw50;
    appendAll(ppgChartQueue, out);
    appendAll(ppgAnalysisQueue, out);
    appendAll(ppgFileQueue, out);
  }
  ++acquisition_.warmupTicks;
  // The sensor's own PPG is kept for every row, also in the warm-up and with the filter on.
  appendAll(ppgCountsFileQueue, raw50);
  _noteFilterState(isFilterOn_, acquisition_.rowsQueued);
  acquisition_.rowsQueued += kSamplesPerSecond;

  const std::vector<Triple> a50 = resampleAxis(accBatch);
  appendAll(accChartQueue, a50);
  appendAll(accAnalysisQueue, a50);
  appendAll(accFileQueue, a50);
  const std::vector<Triple> g50 = resampleAxis(gyroBatch);
  appendAll(gyroChartQueue, g50);
  appendAll(gyroAnalysisQueue, g50);
  appendAll(gyroFileQueue, g50);
  const std::vector<Triple> m50 = resampleAxis(magBatch);
  appendAll(magChartQueue, m50);
  appendAll(magAnalysisQueue, m50);
  appendAll(magFileQueue, m50);
}
