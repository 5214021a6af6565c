// The run's sidecar and counts file: begun with the raw file, rewritten at each filter change,
// completed with totals and checksums at the stop.

#include "algorithm/decimal.h"
#include "bluetooth/ble_controller.h"
#include "measurement/measure_screen_state.h"
#include "viewModel/exp_info_viewmodel.h"
#include "viewModel/exp_participant_info_viewmodel.h"
#include "viewModel/setting_device_screen_viewmodel.h"

namespace {
// Code -> description of the run's events: the experiment's list, else what the event
// configuration names.
QList<QPair<QString, QString>> eventTable(const ExpInfoViewModel& exp) {
  // A non-empty experiment list wins. Otherwise manual events are numbered from 0 in name order.
  // Preset events keep only those whose parsed code equals their 1-based position, so presets
  // coded 1, 2, 5 give codes 1 and 2. Any other event type gives an empty table.
  if (!exp.selectedEventList().isEmpty()) return exp.selectedEventList();
  QList<QPair<QString, QString>> out;
  if (exp.eventType() == kEventTypeManual) {
    for (qsizetype i = 0; i < exp.eventNames().size(); ++i) {
      out.append({QString::number(i), exp.eventNames()[i]});
    }
  } else if (exp.eventType() == kEventTypePresets) {
    const auto presets = parsePresets(exp.eventPresets());
    for (qsizetype i = 0; i < exp.eventPresets().size(); ++i) {
      const QString code = QString::number(presets[i].code);
      if (presets[i].code == i + 1) out.append({code, exp.eventPresets()[i].value(0)});
    }
  }
  return out;
}
}  // namespace

void MeasureScreenState::_beginSidecar(const QDateTime& rawOpened) {
  // The counters restart at zero, so the totals written at the stop cover only this run's rows.
  rowsWritten_ = {{QStringLiteral("raw"), 0},
                  {QStringLiteral("hr"), 0},
                  {QStringLiteral("hrv"), 0},
                  {QStringLiteral("counts"), 0}};
  eventRows_.clear();
  sidecar_ = {};
  sidecarPath_.clear();
  // Leaving sidecarPath_ empty makes every later sidecar write and the completion do nothing.
  if (!rawFile_.wasOpened()) {
    // Without a raw file there is no row to keep the counts of, nor a name to take.
    countsFile_ = {};
    return;
  }
  const QString rawName = rawFile_.name();
  // The counts file starts with a time line and its header. A failed open only raises the
  // recording error; the sidecar is still written, with an empty counts name.
  if (countsFile_.open(recordDirPath_, recording::countsFileName(rawName))) {
    countsFile_.write(recording::recordTimeLine(rawOpened) + recording::kCountsHeader + '\n');
  } else {
    updateRecordingError();
  }

  recording::RunSidecar& s = sidecar_;
  s.programVersion = QStringLiteral(SENVIX_VERSION);
  s.startTime = rawOpened;
  if (ble_ && ble_->selectedDevice()) {
    s.sensorName = ble_->selectedDevice()->nameText();
    s.sensorId = ble_->selectedDevice()->deviceId;
  }
  // Without settings the light level is 2, matching the sidecar's own default.
  s.lightLevel = settings_ ? settings_->lightLevel() : 2.0;
  if (expInfo_) {
    if (!expInfo_->selectedExpId().isEmpty()) {
      s.experiment =
          recording::SidecarExperiment{expInfo_->selectedExpId(), expInfo_->selectedExpTitle()};
    }
    s.eventType = expInfo_->eventType();
    s.events = eventTable(*expInfo_);
  }
  if (participant_ && !participant_->participantId().isEmpty()) {
    s.participant = recording::SidecarParticipant{
        participant_->participantId(),
        participant_->gender() == 0 ? QStringLiteral("남") : QStringLiteral("여"),
        participant_->age()};
  }
  // The run begins with a single open interval at row time 0 in the current filter state.
  s.filterIntervals = {{0.0, std::nullopt, isFilterOn_}};
  s.files = {rawName, hrFileName(), hrvFileName(),
             countsFile_.wasOpened() ? countsFile_.name() : "",
             recording::sidecarFileName(rawName)};
  sidecarPath_ = recordDirPath_ + QLatin1Char('/') + s.files.sidecar;
  // Writing at the start means a run killed later still leaves a sidecar, marked incomplete.
  _writeSidecar();
}

// A request for the state already in effect changes nothing. The new interval starts at the first
// row's time, the row index × 0.02 s rounded to 2 places, so row 617 gives 12.34.
void MeasureScreenState::_noteFilterState(bool conditioned, qint64 firstRow) {
  std::vector<recording::FilterInterval>& list = sidecar_.filterIntervals;
  if (!list.empty() && list.back().conditioned == conditioned) return;
  const double t = decimal::roundTo(static_cast<double>(firstRow) * 0.02, 2);
  // Example: conditioned from 0, counts from 12.34, then conditioned again at 12.34. The empty
  // counts interval is dropped and the first one reopens, rather than a zero-row interval being
  // kept.
  if (!list.empty() && list.back().startS == t) {
    // Switched before any row of the interval: it never held a row.
    list.pop_back();
    if (!list.empty() && list.back().conditioned == conditioned) {
      list.back().endS.reset();
      _writeSidecar();
      return;
    }
  }
  // Otherwise the previous interval closes exactly where the new one starts.
  if (!list.empty()) list.back().endS = t;
  list.push_back({t, std::nullopt, conditioned});
  _writeSidecar();
}

void MeasureScreenState::_writeCountsRow(double t, double counts) {
  // Only a row that was written is counted, and a failed write with no error text does not raise
  // the recording error.
  if (countsFile_.write(recording::countsRow(t, counts))) {
    ++rowsWritten_[QStringLiteral("counts")];
  } else if (!countsFile_.error().isEmpty()) {
    updateRecordingError();
  }
}

void MeasureScreenState::_writeSidecar() {
  if (sidecarPath_.isEmpty()) return;
  QString error;
  // The failure is kept in sidecarError_ and reported, but the run goes on.
  if (!recording::writeSidecar(sidecarPath_, sidecar_, &error)) {
    sidecarError_ = error;
    updateRecordingError();
  }
}

void MeasureScreenState::_completeSidecar() {
  if (sidecarPath_.isEmpty()) return;
  recording::RunSidecar& s = sidecar_;
  // The run's end, rounded to 2 places, both closes the last filter interval and gives the
  // duration.
  const double end = decimal::roundTo(rawTime_, 2);
  if (!s.filterIntervals.empty()) s.filterIntervals.back().endS = end;
  s.complete = true;
  s.durationS = end;
  s.rowCounts = rowsWritten_;
  s.eventCounts = eventRows_;
  // The files are closed: the checksums cover every byte of them.
  for (const recording::RecordingFile* f : {&rawFile_, &hrFile_, &hrvFile_, &countsFile_}) {
    // A file that was never opened gets no checksum entry; an unreadable one gets an empty text.
    if (f->wasOpened()) s.sha256.insert(f->name(), recording::sha256OfFile(f->path()));
  }
  _writeSidecar();
  emit filesChanged();
}
