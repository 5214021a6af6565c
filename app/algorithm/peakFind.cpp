/*
 * Finds peaks in two passes. Strict interior maxima above the threshold are ranked by height, then
 * accepted greedily while each stays kMinDistance samples from every peak already kept, and the
 * result is returned in index order.
 */
#include "algorithm/peakFind.h"

#include <algorithm>
#include <cstddef>
#include <cstdlib>

std::vector<int> PeakDetector::findPeaks(std::span<const double> signal, double threshold) {
  std::vector<int> candidates;
  for (std::size_t i = 1; i + 1 < signal.size(); ++i) {
    const double v = signal[i];
    if (v > signal[i - 1] && v > signal[i + 1] && v > threshold) {
      candidates.push_back(static_cast<int>(i));
    }
  }
  // Highest first; equal values keep ascending index order.
  std::stable_sort(candidates.begin(), candidates.end(), [&](int a, int b) {
    return signal[static_cast<std::size_t>(a)] > signal[static_cast<std::size_t>(b)];
  });

  std::vector<int> accepted;
  for (int c : candidates) {
    // For example, with a kept peak at 40, a lower candidate at 51 is dropped and one at 52 is
    // kept.
    const bool farEnough = std::all_of(accepted.begin(), accepted.end(),
                                       [c](int p) { return std::abs(c - p) >= kMinDistance; });
    if (!farEnough) continue;
    accepted.push_back(c);
    if (static_cast<int>(accepted.size()) == kMaxPeaks) break;
  }
  std::sort(accepted.begin(), accepted.end());
  return accepted;
}
