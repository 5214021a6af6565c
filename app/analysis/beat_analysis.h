#pragma once
// Beat-to-beat analysis of one recording: every beat with its quality and event code, and
// standard HRV for the whole recording and per event code.

#include <QString>

#include <vector>

#include "analysis/beat_quality.h"
#include "analysis/recording_signal.h"
#include "analysis/standard_hrv.h"

namespace analysis {

struct RecordedBeat {
  Beat beat;
  int event = 0;
  double ibiMs = std::nan("");  // from the previous beat of the chain; NaN for the first
};

// Beats of all pieces on the true time axis, corrected and flagged. Conditioned pieces are
// moved back by the smoothing delay at their own median heart rate.
std::vector<RecordedBeat> analyseBeats(const RecordingSignal& signal);

struct EventHrv {
  int code = 0;
  int segments = 0;
  HrvResult hrv;
};

struct RecordingHrv {
  HrvResult whole;
  std::vector<EventHrv> events;  // ascending code, only codes that occur in the file
};

// Intervals of the chain; an interval belongs to a piece only when both of its beats do
// (others are left out). `pieceOf` gives the piece of a beat, -1 for none.
std::vector<NnInterval> nnIntervals(const std::vector<RecordedBeat>& beats,
                                    const std::vector<int>& pieceOfBeat);

RecordingHrv recordingHrv(const RecordingSignal& signal, const std::vector<RecordedBeat>& beats);

}  // namespace analysis
