#pragma once
// The JSON sidecar beside a run's CSV files: what the CSV headers cannot say (sensor, light,
// sample clock, experiment and participant, event names, filter state over time, gaps) and,
// once the run has stopped, its totals and the checksums of its files. Written atomically at
// the start, at each filter change or gap, and at the stop, so a killed run keeps the last
// state written. The format is documented in docs/recording-format.md.

#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <QMap>
#include <QPair>
#include <QString>

#include <optional>
#include <vector>

namespace recording {

inline constexpr int kSidecarFormatVersion = 1;
inline constexpr int kSampleRateHz = 50;
// The conditioned PPG of a row belongs to the second before the row's motion fields.
inline constexpr double kConditionedLagSeconds = 1.0;

// Rows [startS, endS) recorded with one filter state; endS is open while the run lasts.
struct FilterInterval {
  double startS = 0;
  std::optional<double> endS;
  bool conditioned = true;
  bool operator==(const FilterInterval&) const = default;
};

// Seconds without sensor data: the row time after which they fell, and their length.
struct SidecarGap {
  double startS = 0;
  double lengthS = 0;
  bool operator==(const SidecarGap&) const = default;
};

struct SidecarExperiment {
  QString id, title;
};
struct SidecarParticipant {
  QString id, gender;
  int age = 0;
};

struct RunFileNames {
  QString raw, hr, hrv, counts, sidecar;
};

struct RunSidecar {
  int formatVersion = kSidecarFormatVersion;
  QString programVersion;
  QDateTime startTime;
  int sampleRateHz = kSampleRateHz;
  QString sensorName, sensorId;
  double lightLevel = 2;
  std::optional<SidecarExperiment> experiment;
  std::optional<SidecarParticipant> participant;
  int eventType = 0;
  // Event code -> description, in the experiment's order.
  QList<QPair<QString, QString>> events;
  std::vector<FilterInterval> filterIntervals;
  double conditionedLagS = kConditionedLagSeconds;
  std::vector<SidecarGap> gaps;
  RunFileNames files;

  // Written at the stop.
  bool complete = false;
  double durationS = 0;
  QMap<QString, qint64> rowCounts;    // "raw", "hr", "hrv", "counts" -> data rows
  QMap<QString, qint64> eventCounts;  // event code -> raw rows
  QMap<QString, QString> sha256;      // file name -> lower-case hex

  QByteArray toJson() const;
  // Reads what toJson writes; keys added by later versions are ignored. None with `error`
  // set when the text is not a sidecar.
  static std::optional<RunSidecar> fromJson(const QByteArray& json, QString* error);

  // The filter state of the row at `t` seconds (the last interval that started by then).
  bool conditionedAt(double t) const;
};

// Temporary file, then rename: a reader never sees half a sidecar.
bool writeSidecar(const QString& path, const RunSidecar& sidecar, QString* error);

// Lower-case hex SHA-256 of a file; empty when it cannot be read.
QString sha256OfFile(const QString& path);

}  // namespace recording
