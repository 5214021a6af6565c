#pragma once
// The PPG of a recorded run on its true time axis, ready for beat detection: the run's
// unconditioned counts when the counts file is beside the raw file; otherwise the raw file's
// PPG column, with the conditioned stretches moved back by the conditioning lag. Also the
// run's motion level per second and its event code per row.

#include <QString>

#include <vector>

#include "analysis/beat_quality.h"

namespace analysis {

inline constexpr double kRowSeconds = 0.02;

struct RawRecording {
  std::vector<double> ppg;              // the PPG column, NaN where the file says NaN
  std::vector<double> motionPerSecond;  // the run's motion level of second k (rows 50k ..)
  std::vector<int> events;              // event code per row
};

// False with a message naming the line on anything that is not a raw recording file.
bool readRawRecording(const QString& path, RawRecording* out, QString* error);

struct SignalPiece {
  double startTime = 0;         // true time of samples[0], seconds
  std::vector<double> samples;  // 50 per second
  bool conditioned = false;
};

struct RecordingSignal {
  RawRecording raw;
  std::vector<SignalPiece> pieces;
  std::vector<TimeSpan> unusable;  // gaps of the run, NaN and flat stretches, seams
  QString description;             // which signal was analysed, in words
  double conditionedLag = 1.0;
};

// Reads RAW_CSV and, beside it, the counts file and the sidecar when present.
bool loadRecordingSignal(const QString& rawPath, RecordingSignal* out, QString* error);

// Delay of the conditioning's three chained moving averages at a heart rate (the windows
// follow the heart rate), in seconds.
double conditioningDelaySeconds(double bpm);

}  // namespace analysis
