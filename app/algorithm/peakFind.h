#pragma once
// Systolic peaks of a short window of conditioned PPG: strict local maxima above a
// threshold, highest first, at least kMinDistance samples apart, at most kMaxPeaks.

#include <span>
#include <vector>

class PeakDetector {
 public:
  static constexpr int kMinDistance = 12;  // samples; 11 apart is too close
  static constexpr int kMaxPeaks = 8;

  // Indices of the accepted peaks, ascending. NaN samples are never peaks and a NaN
  // threshold finds none.
  static std::vector<int> findPeaks(std::span<const double> signal, double threshold);
};
