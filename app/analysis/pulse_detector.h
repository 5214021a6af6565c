#pragma once
// Systolic peaks of a PPG, offline, for beat-to-beat analysis of a whole recording.
//
// Method: the two event-related moving averages of Elgendi M, Norton I, Brearley M, Abbott D,
// Schuurmans D (2013), "Systolic peak detection in acceleration photoplethysmograms measured
// from emergency responders in tropical conditions", PLoS ONE 8(10): e76585. The PPG is
// band-passed (0.5-8 Hz, zero phase), clipped at zero and squared; a short moving average
// (one systolic peak, 111 ms) above a long one (one beat, 667 ms) plus a small offset marks a
// block of interest, and blocks at least as wide as the short window hold one peak each.
// The peak time is refined between samples by a parabola through the three samples at the
// maximum, so intervals are not quantised to the 20 ms sample step.

#include <span>
#include <vector>

namespace analysis {

struct PulseDetectorParams {
  double sampleRate = 50.0;
  double lowHz = 0.5;  // band-pass edges
  double highHz = 8.0;
  double peakWindowS = 0.111;  // W1: width of a systolic peak
  double beatWindowS = 0.667;  // W2: width of a beat
  double beta = 0.02;          // offset of the threshold, relative to the mean squared signal
  double refractoryS = 0.25;   // two peaks closer than this are one beat (240 bpm)
};

// Zero-phase band-pass (second-order Butterworth high-pass and low-pass, run forwards and
// backwards). NaN samples are bridged linearly first; the output has the input's length.
std::vector<double> bandPass(std::span<const double> x, const PulseDetectorParams& p = {});

// Peak times in seconds from the first sample, ascending. An empty or all-NaN signal gives
// no peaks.
std::vector<double> detectPulses(std::span<const double> ppg, const PulseDetectorParams& p = {});

}  // namespace analysis
