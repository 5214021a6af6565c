// The run's side of a lost sensor link: where in the rows a gap falls, and its record in the
// debug log and the sidecar.

#include <chrono>

#include "algorithm/decimal.h"
#include "bluetooth/ble_controller.h"
#include "core/debug_log.h"
#include "core/diag.h"
#include "measurement/measure_screen_state.h"

void MeasureScreenState::_watchLink() {
  gaps_.clear();
  linkKeeper_->watch([this] { return _onLinkLost(); });
}

void MeasureScreenState::_releaseLink() {
  if (const std::optional<RunGap> open = linkKeeper_->release()) _recordGap(*open);
}

double MeasureScreenState::_onLinkLost() {
  // The samples of the unfinished second cannot make a whole one: resampled to 50 they would
  // stretch a part of a second over a whole one (and upset the heart rate), so they go.
  if (ble_) {
    ble_->ppgQueue.clear();
    ble_->accQueue.clear();
    ble_->gyroQueue.clear();
    ble_->magQueue.clear();
  }
  return decimal::roundTo(static_cast<double>(acquisition_.rowsQueued) * 0.02, 2);
}

void MeasureScreenState::_recordGap(const RunGap& gap) {
  gaps_.push_back(gap);
  const QString line = QStringLiteral("sensor link gap at row time %1 s: %2 s without sensor data")
                           .arg(QString::fromStdString(decimal::formatFixed(gap.startRowTime, 2)),
                                QString::fromStdString(decimal::formatFixed(gap.lengthSeconds, 3)));
  diag(line);
  // The debug log takes the scheduler's time, so a run on the virtual clock logs its own.
  const auto at = std::chrono::system_clock::time_point(
      std::chrono::milliseconds(scheduler_.now().toMSecsSinceEpoch()));
  if (!logToFile(QStringLiteral("debug_log.txt"), line, at))
    diag(QStringLiteral("debug log: ") + line);
  if (!sidecarPath_.isEmpty()) {
    sidecar_.gaps.clear();
    for (const RunGap& g : gaps_) sidecar_.gaps.push_back({g.startRowTime, g.lengthSeconds});
    _writeSidecar();
  }
  emit gapRecorded(gap);
}
