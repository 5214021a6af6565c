#pragma once
// Beat quality and the correction of ectopic, missed and extra beats.
//
// Ectopic, missed, extra, long and short beats are found by the successive-difference rule of
// Lipponen JA, Tarvainen MP (2019), "A robust algorithm for heart rate variability time
// series artefact correction using novel beat classification", Journal of Medical
// Engineering & Technology 43(3): 173-181: successive interval differences and deviations
// from an 11-beat running median, each scaled by 5.2 quartile deviations over 91 beats, and
// the decision regions of its figure (c1 = 0.13, c2 = 0.17).

#include <span>
#include <string_view>
#include <vector>

namespace analysis {

enum class BeatQuality { ok, corrected, motion, artefact };
std::string_view qualityName(BeatQuality q);

struct Beat {
  double time = 0;  // seconds
  BeatQuality quality = BeatQuality::ok;
  // A detected beat found to be extra: listed (as corrected) but not part of the interval chain.
  bool removed = false;
};

enum class BeatClass { normal, ectopic, missed, extra, longShort };

// Class of each interval (interval i runs from beat i to beat i + 1) by the rule above:
// `ectopic` marks the interval that starts at the ectopic beat; `missed`, `extra` and
// `longShort` the interval that ends at the beat in question. Fewer than four intervals are
// all normal.
std::vector<BeatClass> classifyIntervals(std::span<const double> intervals);

// Beats from peak times with the rule's corrections applied: an ectopic beat moves to the
// middle of its neighbours, a missed beat is inserted in the middle of its long interval, an
// extra beat is marked removed; all three are `corrected`. Long or short intervals that are
// none of these leave their ending beat an `artefact`.
std::vector<Beat> correctBeats(std::span<const double> peakTimes);

struct TimeSpan {
  double start = 0, end = 0;  // seconds, end exclusive
};

// Flags what the signal cannot vouch for: a beat inside an unusable span (gap, NaN samples,
// a change of signal) is an `artefact`; a beat in a second whose motion level is above
// `motionLimit` is `motion`; an interval of the chain outside 0.25-2.4 s leaves its ending
// beat an `artefact`. `motionPerSecond[k]` is the level of second [k, k + 1).
void flagBeats(std::vector<Beat>& beats, std::span<const double> motionPerSecond,
               std::span<const TimeSpan> unusable, double motionLimit = 5.0);

}  // namespace analysis
