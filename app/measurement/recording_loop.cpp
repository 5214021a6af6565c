// Recording timers: the raw rows (every 10 ms), one HR and one HRV row a second, and the
// battery level every 10 s. The files are flushed once a second, so a crash or power loss
// costs at most the last second.

#include <QDir>

#include <limits>

#include "algorithm/decimal.h"
#include "algorithm/hrvCalculator.h"
#include "bluetooth/ble_controller.h"
#include "core/diag.h"
#include "measurement/measure_screen_state.h"
#include "viewModel/exp_info_viewmodel.h"

using namespace std::chrono_literals;

void MeasureScreenState::_startFileSaveTimer() {
  _initializeFile();
  rawTime_ = 0;
  rawRowCount_ = 0;
  emit rawRowsWritten();
  for (Scheduler::Handle h : {rawRowTimer_, hrHrvRowTimer_, batteryTimer_}) scheduler_.cancel(h);
  rawRowTimer_ = scheduler_.every(10ms, [this] { _rawRowTick(); });
  hrHrvRowTimer_ = scheduler_.every(1s, [this] { _hrHrvRowTick(); });
  batteryTimer_ = scheduler_.every(10s, [this] { _batteryTick(); });
}

QString MeasureScreenState::getDocumentsPath() {
  QString error;
  const QString folder =
      recordFolderOverride_.isEmpty() ? recording::defaultFolder(&error) : recordFolderOverride_;
  if (folder.isEmpty()) {
    folderError_ = error;
    updateRecordingError();
    return {};
  }
  if (!QDir().mkpath(folder)) {
    folderError_ = QStringLiteral("cannot create the recording folder %1").arg(folder);
    updateRecordingError();
    return {};
  }
  return folder;
}

void MeasureScreenState::_initializeFile() {
  closeFiles();
  folderError_.clear();
  sidecarError_.clear();
  rawFile_ = {};
  hrFile_ = {};
  hrvFile_ = {};
  countsFile_ = {};
  updateRecordingError();
  eventCounts_.reset();
  presetsDirty_ = true;
  eventMarkers_.clear();
  lastRowCode_ = QStringLiteral("0");
  emit eventMarkersChanged();
  recordDirPath_ = getDocumentsPath();
  if (recordDirPath_.isEmpty()) {
    // The run goes on measuring; nothing of it is recorded.
    sidecarPath_.clear();
    emit filesChanged();
    return;
  }
  // The clock is read once per file, as the names have always been made.
  const QDateTime rawTime = scheduler_.now();
  const QDateTime hrTime = scheduler_.now();
  const QDateTime hrvTime = scheduler_.now();
  const std::vector<recording::RunFileName> names = runFileNames(rawTime, hrTime, hrvTime);
  runFileSuffix_ = recording::freeRunSuffix(recordDirPath_, names);
  if (rawFile_.open(recordDirPath_, recording::runFileName(names[0], runFileSuffix_))) {
    rawFile_.write(recording::recordTimeLine(rawTime) + recording::kRawHeader + '\n');
  }
  if (hrFile_.open(recordDirPath_, recording::runFileName(names[1], runFileSuffix_))) {
    hrFile_.write(recording::recordTimeLine(hrTime) + recording::kHrHeader + '\n');
  }
  if (hrvFile_.open(recordDirPath_, recording::runFileName(names[2], runFileSuffix_))) {
    hrvFile_.write(QByteArray(recording::kHrvHeader) + '\n');
  }
  updateRecordingError();
  _beginSidecar(rawTime);
  emit filesChanged();
}

std::vector<recording::RunFileName> MeasureScreenState::runFileNames(
    const QDateTime& rawTime, const QDateTime& hrTime, const QDateTime& hrvTime) const {
  const QString csv = QStringLiteral(".csv");
  const QString rawStem = filePrefix() + QStringLiteral("_raw_") + recording::timeStamp(rawTime);
  // Raw, HR and HRV first, in this order; every further file of the run joins the list so that
  // it takes the same suffix (the counts file and the sidecar are named after the raw file).
  return {{rawStem, csv},
          {QStringLiteral("HR_") + recording::timeStamp(hrTime), csv},
          {QStringLiteral("HRV_") + recording::timeStamp(hrvTime), csv},
          {recording::countsFileName(rawStem + csv).chopped(csv.size()), csv},
          {rawStem, QStringLiteral(".json")}};
}

void MeasureScreenState::_rawRowTick() {
  if (ppgFileQueue.empty()) return;
  // Take the queues whole, as one step: the acquisition loop adds a second at a time.
  std::deque<double> ppg, counts;
  std::deque<Triple> acc, gyro, mag;
  ppg.swap(ppgFileQueue);
  counts.swap(ppgCountsFileQueue);
  acc.swap(accFileQueue);
  gyro.swap(gyroFileQueue);
  mag.swap(magFileQueue);
  while (!ppg.empty()) {
    const double p = ppg.front();
    ppg.pop_front();
    const double t = decimal::roundTo(rawTime_, 2);
    auto take = [](std::deque<Triple>& q) {
      if (q.empty()) return Triple{};
      const Triple v = q.front();
      q.pop_front();
      return v;
    };
    const Triple a = take(acc), g = take(gyro), m = take(mag);
    _writeAllDataRaw(t, a, g, m, p);
    // A row without its counts (none in practice) keeps the two files aligned with NaN.
    double c = std::numeric_limits<double>::quiet_NaN();
    if (!counts.empty()) {
      c = counts.front();
      counts.pop_front();
    }
    _writeCountsRow(t, c);
    rawTime_ += 0.02;
  }
  // A second's rows arrive together: each batch reaches the disk at once.
  for (recording::RecordingFile* f : {&rawFile_, &countsFile_}) {
    if (f->isOpen() && !f->flush()) updateRecordingError();
  }
  emit rawRowsWritten();
}

void MeasureScreenState::_writeAllDataRaw(double t, const Triple& a, const Triple& g,
                                          const Triple& m, double p) {
  // Each row is one synchronous append, made whole and in call order: rows never interleave,
  // so no busy flag is needed. A row that cannot be written is lost but stays counted.
  ++rawRowCount_;
  const QString code = eventCodeFor(t);
  eventCounts_.updateEventCount(code);
  if (code != lastRowCode_) {
    lastRowCode_ = code;
    eventMarkers_.append({t, code});
    emit eventMarkersChanged();
  }
  if (rawFile_.write(recording::rawRow(t, p, a, g, m, code))) {
    ++rowsWritten_[QStringLiteral("raw")];
    ++eventRows_[code];
  } else if (!rawFile_.error().isEmpty()) {
    updateRecordingError();
  }
}

void MeasureScreenState::_hrHrvRowTick() {
  if (ble_ && !ble_->batteryStatusQueue.empty()) ble_->batteryStatusQueue.pop_back();
  const double t = decimal::roundTo(rawTime_, 2);
  _writeHRData(t, QString::fromStdString(decimal::formatFixed(heartRate_, 2)));
  const auto values = (latestHrv_ ? *latestHrv_ : HRVResult::zero()).toList();
  _writeHRVData(t, values);
  // At least once a second everything written so far reaches the disk.
  for (recording::RecordingFile* f : {&rawFile_, &hrFile_, &hrvFile_, &countsFile_}) {
    if (f->isOpen() && !f->flush()) updateRecordingError();
  }
}

void MeasureScreenState::_writeHRData(double x, const QString& heartRateText) {
  const double a = decimal::roundTo(x - 0.02, 2);
  const double rowTime = a == lastHrRowTime_ ? a + 1 : a;
  if (hrFile_.write(recording::hrRow(rowTime, heartRateText))) {
    ++rowsWritten_[QStringLiteral("hr")];
  } else if (!hrFile_.error().isEmpty()) {
    updateRecordingError();
  }
  lastHrRowTime_ = a;
}

void MeasureScreenState::_writeHRVData(double x, std::span<const double> values) {
  double a = decimal::roundTo(x - 0.02, 2);
  if (a == lastHrvRowTime_) a = a + 1;
  if (hrvFile_.isOpen()) {
    if (hrvFile_.write(recording::hrvRow(a, values))) {
      ++rowsWritten_[QStringLiteral("hrv")];
    } else {
      updateRecordingError();
    }
  }
  lastHrvRowTime_ = a;
}

void MeasureScreenState::_batteryTick() {
  if (!ble_ || ble_->batteryLevelQueue.empty()) return;
  const double level = ble_->batteryLevelQueue.back();
  ble_->batteryLevelQueue.clear();
  takeBatteryLevel(level);
}

void MeasureScreenState::takeBatteryLevel(double level) {
  batteryLevel_ = level;
  batteryPercent_ = static_cast<int>(decimal::roundTo(level / 5, 0)) * 5;
  emit batteryPercentChanged();
}

QString MeasureScreenState::eventCodeFor(double t) {
  if (!expInfo_) return QStringLiteral("0");
  const int type = expInfo_->eventType();
  if (type == kEventTypePresets && presetsDirty_) {
    parsedPresets_ = parsePresets(expInfo_->eventPresets());
    presetsDirty_ = false;
  }
  return ::eventCodeFor(type, selectedRecordEvent_, parsedPresets_, t);
}

void MeasureScreenState::drainFileQueues() {
  _rawRowTick();
  // Unequal leftovers (none in practice) must not leak into the next run.
  ppgFileQueue.clear();
  accFileQueue.clear();
  gyroFileQueue.clear();
  magFileQueue.clear();
  ppgCountsFileQueue.clear();
}

void MeasureScreenState::closeFiles() {
  // Closing also finds a file that vanished during the run.
  for (recording::RecordingFile* f : {&rawFile_, &hrFile_, &hrvFile_, &countsFile_}) f->close();
  updateRecordingError();
}

void MeasureScreenState::updateRecordingError() {
  // Every file concerned is named, not only the last one that failed.
  QStringList parts;
  if (!folderError_.isEmpty()) parts << folderError_;
  for (const recording::RecordingFile* f : {&rawFile_, &hrFile_, &hrvFile_, &countsFile_}) {
    if (!f->error().isEmpty()) parts << f->error();
  }
  if (!sidecarError_.isEmpty()) parts << sidecarError_;
  setRecordingError(parts.join(QLatin1Char('\n')));
}

void MeasureScreenState::setRecordingError(const QString& text) {
  if (recordingError_ == text) return;
  if (!text.isEmpty()) diag(QStringLiteral("recording: ") + text);
  recordingError_ = text;
  emit recordingErrorChanged();
}
