/*
 * Turns a recording into beats and HRV. analyseBeats detects pulses per piece, places them on the
 * recording's time axis, corrects and flags them, then attaches each beat's event code and its
 * interval. recordingHrv feeds nnIntervals once with every beat in piece 0, and once per event
 * code with beats grouped by event segment, so intervals never cross from one segment into
 * another.
 */
#include "analysis/beat_analysis.h"

#include <algorithm>
#include <cmath>
#include <map>

#include "analysis/pulse_detector.h"

namespace analysis {
namespace {

// Upper median of the peak-to-peak intervals: for 0.8, 0.9 and 1.0 it is 0.9, and for four
// intervals it is the higher middle one. Fewer than two peaks give 0, which leaves the piece
// unshifted.
double medianInterval(const std::vector<double>& peaks) {
  std::vector<double> rr;
  for (std::size_t i = 1; i < peaks.size(); ++i) rr.push_back(peaks[i] - peaks[i - 1]);
  if (rr.empty()) return 0;
  std::nth_element(rr.begin(), rr.begin() + static_cast<std::ptrdiff_t>(rr.size() / 2), rr.end());
  return rr[rr.size() / 2];
}

bool countsInChain(const RecordedBeat& b) {
  return !b.beat.removed;
}

bool isNormal(const RecordedBeat& b) {
  return b.beat.quality == BeatQuality::ok || b.beat.quality == BeatQuality::corrected;
}

int rowOf(double t, std::size_t rows) {
  // The 1e-9 keeps a time that lands a rounding step below a row boundary in the later row; times
  // outside the recording take the first or last row.
  const auto r = static_cast<long long>(std::floor(t / kRowSeconds + 1e-9));
  return static_cast<int>(std::clamp<long long>(r, 0, static_cast<long long>(rows) - 1));
}

}  // namespace

std::vector<RecordedBeat> analyseBeats(const RecordingSignal& signal) {
  std::vector<Beat> all;
  for (std::size_t k = 0; k < signal.pieces.size(); ++k) {
    const SignalPiece& piece = signal.pieces[k];
    std::vector<double> peaks = detectPulses(piece.samples);
    double shift = piece.startTime;
    if (piece.conditioned) {
      const double rr = medianInterval(peaks);
      // 60 / rr is the median rate in beats per minute, so 0.8 s gives 75.
      if (rr > 0) shift -= conditioningDelaySeconds(60.0 / rr);
    }
    for (double& p : peaks) p += shift;
    std::vector<Beat> beats = correctBeats(peaks);
    // The interval into a new piece spans a change of signal.
    if (k > 0 && !beats.empty()) beats.front().quality = BeatQuality::artefact;
    all.insert(all.end(), beats.begin(), beats.end());
  }
  flagBeats(all, signal.raw.motionPerSecond, signal.unusable);

  std::vector<RecordedBeat> out;
  out.reserve(all.size());
  double previous = std::nan("");
  for (const Beat& b : all) {
    RecordedBeat r{
        b, signal.raw.events[static_cast<std::size_t>(rowOf(b.time, signal.raw.events.size()))]};
    if (!b.removed) {
      // Removed beats keep a NaN interval and never become the previous beat.
      if (!std::isnan(previous)) r.ibiMs = (b.time - previous) * 1000.0;
      previous = b.time;
    }
    out.push_back(r);
  }
  return out;
}

std::vector<NnInterval> nnIntervals(const std::vector<RecordedBeat>& beats,
                                    const std::vector<int>& pieceOfBeat) {
  std::vector<NnInterval> out;
  const RecordedBeat* prev = nullptr;
  int prevPiece = -1;
  for (std::size_t i = 0; i < beats.size(); ++i) {
    const RecordedBeat& b = beats[i];
    if (!countsInChain(b)) continue;
    const int piece = pieceOfBeat[i];
    // Removed beats never reach here, but a beat outside any piece still becomes prev, so it
    // breaks the chain: with pieces 0, 0, -1, 0 only the first pair yields an interval.
    if (prev != nullptr && piece >= 0 && piece == prevPiece) {
      out.push_back({b.beat.time, (b.beat.time - prev->beat.time) * 1000.0,
                     isNormal(b) && isNormal(*prev), piece});
    }
    prev = &b;
    prevPiece = piece;
  }
  return out;
}

RecordingHrv recordingHrv(const RecordingSignal& signal, const std::vector<RecordedBeat>& beats) {
  RecordingHrv result;
  const std::vector<int>& events = signal.raw.events;

  // The whole recording is one piece: seams and gaps are already excluded beats.
  result.whole = standardHrv(nnIntervals(beats, std::vector<int>(beats.size(), 0)));

  // Event segments: maximal runs of rows with one code.
  std::vector<int> segmentOfRow(events.size());
  std::map<int, int> segmentsPerCode;
  int segment = -1;
  for (std::size_t r = 0; r < events.size(); ++r) {
    if (r == 0 || events[r] != events[r - 1]) {
      ++segment;
      // Counts runs per code: events 1, 1, 2, 1 give segments 0, 0, 1, 2, so code 1 has two
      // segments and code 2 has one.
      ++segmentsPerCode[events[r]];
    }
    segmentOfRow[r] = segment;
  }
  for (const auto& [code, count] : segmentsPerCode) {
    std::vector<int> pieceOf(beats.size(), -1);
    for (std::size_t i = 0; i < beats.size(); ++i) {
      const double t = beats[i].beat.time;
      // Unlike analyseBeats, beats outside the recording are left out here rather than clamped to
      // an end row.
      if (t < 0 || t >= static_cast<double>(events.size()) * kRowSeconds) continue;
      const int row = rowOf(t, events.size());
      if (events[static_cast<std::size_t>(row)] == code)
        pieceOf[i] = segmentOfRow[static_cast<std::size_t>(row)];
    }
    result.events.push_back({code, count, standardHrv(nnIntervals(beats, pieceOf))});
  }
  return result;
}

}  // namespace analysis
