/*
 * Checks PeakDetector::findPeaks on small signals: a peak is strictly above both neighbours and
 * strictly above the threshold, and never at either end. The expected lists show that peaks 11
 * apart keep only the higher, an equal later peak loses, and NaN blocks neighbouring maxima or the
 * whole search. The twenty-peak case keeps the eight highest, returned in index order.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

#include "algorithm/peakFind.h"

namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

// A zero signal of `length` with single-sample maxima of the given heights.
std::vector<double> withPeaks(int length, const std::vector<std::pair<int, double>>& peaks) {
  std::vector<double> s(static_cast<std::size_t>(length), 0.0);
  for (auto [i, v] : peaks) s[static_cast<std::size_t>(i)] = v;
  return s;
}

struct Case {
  const char* name;
  std::vector<double> signal;
  double threshold;
  std::vector<int> peaks;
};

TEST(PeakDetector, FindsSpacedStrictMaximaHighestFirst) {
  std::vector<std::pair<int, double>> twenty;
  // Peaks sit 15 samples apart, wider than the spacing rule, so only the count limit drops any.
  for (int i = 0; i < 20; ++i) twenty.push_back({10 + 15 * i, 1.0 + (i * 7) % 20});
  const Case cases[] = {
      {"single maximum", {0, 1, 0}, 0.5, {1}},
      {"threshold is strict", {0, 1, 0}, 1.0, {}},
      {"flat top is no maximum", {0, 1, 1, 0}, 0.0, {}},
      {"ends are never peaks", {5, 0, 1, 0, 5}, 0.0, {2}},
      {"too short", {1, 2}, -1.0, {}},
      {"12 apart: both", withPeaks(40, {{10, 4}, {22, 5}}), 0.0, {10, 22}},
      {"11 apart: only the higher", withPeaks(40, {{10, 4}, {21, 5}}), 0.0, {21}},
      {"equal heights: the earlier wins", withPeaks(60, {{30, 3}, {35, 3}}), 0.0, {30}},
      // The lower peak between two accepted ones is rejected against both of them.
      {"checked against every accepted", withPeaks(60, {{10, 9}, {20, 1}, {30, 9}}), 0.0, {10, 30}},
      // Heights 1 + (7i mod 20): the eight highest (13..20) sit at i = 2, 5, 8, 11, 14, 16, 17, 19.
      {"eight highest of twenty, in index order",
       withPeaks(320, twenty),
       0.0,
       {40, 85, 130, 175, 220, 250, 265, 295}},
      {"NaN neighbour blocks its maxima", {0, 2, kNaN, 2, 0}, 0.0, {}},
      {"NaN threshold finds nothing", {0, 1, 0}, kNaN, {}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(PeakDetector::findPeaks(c.signal, c.threshold), c.peaks) << c.name;
  }
}

}  // namespace
