#pragma once
// One finished (or killed) run read back from its files: the raw rows, the counts file, the
// HR and HRV rows and the sidecar. Strict about the raw file — a file of another program, a
// wrong header or a truncated row is refused with a reason — and tolerant of missing
// companions, which are reported as notes.

#include <QDateTime>
#include <QString>
#include <QStringList>

#include <array>
#include <optional>
#include <vector>

#include "measurement/run_sidecar.h"

namespace recording {

struct RawRow {
  double t = 0;
  double ppg = 0;
  std::array<double, 9> motion{};  // acc x y z, gyro x y z, mag x y z
  QString code;
};

struct HrRow {
  double t = 0;
  double bpm = 0;
};

struct Recording {
  QString rawPath;
  QString folder;
  QDateTime recordTime;  // line 1 of the raw file
  std::optional<RunSidecar> sidecar;
  std::vector<RawRow> raw;
  // Aligned with `raw`; empty when the run has no counts file.
  std::vector<double> counts;
  std::vector<HrRow> hr;
  // The 27 metrics of the last HRV row; empty without an HRV file.
  std::vector<double> lastHrv;

  // The start time: the sidecar's, else the raw file's first line.
  QDateTime startTime() const;
  // Rows of the raw file recorded with the filter on.
  bool conditionedAt(double t) const { return sidecar ? sidecar->conditionedAt(t) : true; }
  // Code -> description, from the sidecar; empty without one.
  QString eventDescription(const QString& code) const;
  double durationSeconds() const { return static_cast<double>(raw.size()) * 0.02; }
};

// Reads the run of `rawPath`. None with `error` set when the raw file (or a file the sidecar
// promises) is missing or malformed; `notes` collects what was left out and why.
std::optional<Recording> readRecording(const QString& rawPath, QString* error, QStringList* notes);

}  // namespace recording
