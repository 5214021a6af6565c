/*
 * Checks dtw::_dtwDistanceWindowed against fullTable, which fills the whole table with the same
 * banded recurrence, on random lengths and bands, a NaN input and fixed band edges. It then checks
 * estimateBpmByDTW on clean and degenerate signals and against plainSearch, which scores every
 * template rate and phase with _dtwDistanceWindowed, so both must pick the same rate.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <numbers>
#include <random>
#include <vector>

#include "algorithm/estimateDtw.h"

namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();
constexpr double kPi = std::numbers::pi;

// The recurrence over the whole (n + 1) x (m + 1) table, NaN passing through the minimum.
double fullTable(const std::vector<double>& s, const std::vector<double>& t, int w) {
  const int n = static_cast<int>(s.size());
  const int m = static_cast<int>(t.size());
  // Every cell starts at infinity and only d[0][0] is zero, so cells outside the band |i - j| <= w
  // stay unreachable and every path begins at the corner.
  std::vector<std::vector<double>> d(n + 1, std::vector<double>(m + 1, kInf));
  d[0][0] = 0.0;
  // std::min(a, b) returns a when b is NaN because the comparison is false, so NaN would be lost
  // on one side; this wrapper makes NaN win from either argument.
  auto mn = [](double a, double b) {
    return std::isnan(a) || std::isnan(b) ? kNaN : std::min(a, b);
  };
  for (int i = 1; i <= n; ++i) {
    for (int j = std::max(1, i - w); j <= std::min(m, i + w); ++j) {
      d[i][j] = std::fabs(s[i - 1] - t[j - 1]) + mn(mn(d[i - 1][j], d[i][j - 1]), d[i - 1][j - 1]);
    }
  }
  // When m > n + w the last row never reaches column m and the result stays infinity; two empty
  // inputs give 0, one empty input gives infinity.
  return d[n][m];
}

std::vector<double> sine(double bpm, double sign = 1.0, int n = 100) {
  std::vector<double> s;
  // Sample j is taken at j / 50 seconds, so the wave has bpm / 60 cycles per second; sign -1
  // inverts it.
  for (int j = 0; j < n; ++j) s.push_back(sign * std::sin(bpm / 60 * 2 * kPi * j / 50));
  return s;
}

// EXPECT_EQ fails for NaN against NaN, so NaN on either side requires NaN on both; otherwise the
// values must match exactly, infinity included.
void expectSame(double a, double b, const char* what) {
  if (std::isnan(a) || std::isnan(b)) {
    EXPECT_TRUE(std::isnan(a) && std::isnan(b)) << what << ": " << a << " vs " << b;
  } else {
    EXPECT_EQ(a, b) << what;
  }
}

TEST(DtwDistance, TwoRowsEqualTheFullTable) {
  std::mt19937_64 rng(11);
  std::uniform_real_distribution<double> value(-2.0, 2.0);
  std::uniform_int_distribution<int> length(0, 40);
  std::uniform_int_distribution<int> band(0, 15);
  int unreachable = 0;
  for (int trial = 0; trial < 400; ++trial) {
    std::vector<double> s(length(rng));
    std::vector<double> t(length(rng));
    for (double& v : s) v = value(rng);
    for (double& v : t) v = value(rng);
    const int w = band(rng);
    if (static_cast<int>(t.size()) > static_cast<int>(s.size()) + w) ++unreachable;
    expectSame(dtw::_dtwDistanceWindowed(s, t, w), fullTable(s, t, w), "random");
  }
  EXPECT_GT(unreachable, 20);  // the m > n + w case was really exercised

  // A NaN in s must give the same outcome as the reference for a narrow, a medium and a full band.
  const std::vector<double> s = {0.5, kNaN, 1.0, -1.0};
  const std::vector<double> t = {0.0, 1.0, 2.0, 3.0};
  for (int w : {0, 1, 3}) expectSame(dtw::_dtwDistanceWindowed(s, t, w), fullTable(s, t, w), "NaN");
}

TEST(DtwDistance, BandEdges) {
  const std::vector<double> a = {1, 2, 3};
  EXPECT_EQ(dtw::_dtwDistanceWindowed(a, a, 0), 0.0);
  EXPECT_EQ(dtw::_dtwDistanceWindowed(a, std::vector<double>{1, 2, 3, 4, 5}, 1),
            kInf);  // m > n + w
  // Both 3s of t map to the last 3 of s inside the band of 1, so the distance is 0.
  EXPECT_EQ(dtw::_dtwDistanceWindowed(a, std::vector<double>{1, 2, 3, 3}, 1), 0.0);
  EXPECT_EQ(dtw::_dtwDistanceWindowed({}, {}, 0), 0.0);
  // An empty s never leaves row 0, so column 3 is out of reach.
  EXPECT_EQ(dtw::_dtwDistanceWindowed({}, a, 5), kInf);
}

TEST(DtwEstimate, PicksTheClosestSine) {
  std::vector<double> withNaN = sine(90);
  withNaN[50] = kNaN;
  struct Case {
    const char* name;
    std::vector<double> signal;
    int bpm;
  } cases[] = {
      {"90 bpm at phase 0", sine(90), 90},
      {"inverted 120 bpm matches phase pi", sine(120, -1.0), 120},
      {"75 bpm falls to the nearer template", sine(75), 70},
      {"240 bpm", sine(240), 240},
      {"zeros", std::vector<double>(100, 0.0), 50},
      {"constant", std::vector<double>(100, 5.0), 50},
      {"one NaN", withNaN, 50},
      {"empty", {}, 50},
      {"infinite sample", std::vector<double>(100, kInf), 50},
  };
  // A NaN or infinite sample gives a distance that never compares below infinity, so 50, the
  // lowest rate, is expected, as it is for the flat and empty signals.
  for (const Case& c : cases) EXPECT_EQ(estimateBpmByDTW(c.signal), c.bpm) << c.name;
}

// The estimate evaluates many templates side by side and stops hopeless ones early; it must
// choose exactly what the plain search over _dtwDistanceWindowed chooses.
int plainSearch(const std::vector<double>& s) {
  const int n = static_cast<int>(s.size());
  // The band is 10 % of the length rounded half away from zero: 100 gives 10, 5 gives 1, 1 gives
  // 0.
  const int w = static_cast<int>(std::round(n * 0.1));
  int best = 50;
  double bestD = kInf;
  for (int r = 50; r <= 240; r += 10) {
    for (double phi : {0.0, kPi / 2, kPi, 3 * kPi / 2}) {
      std::vector<double> t;
      for (int j = 0; j < n; ++j) t.push_back(std::sin(r / 60.0 * (2 * kPi) * (j / 50.0) + phi));
      const double d = dtw::_dtwDistanceWindowed(s, t, w);
      // Only a strictly smaller distance replaces the best, so on ties the earliest template, the
      // lower rate, wins, and a NaN or infinite distance never wins.
      if (d < bestD) {
        bestD = d;
        best = r;
      }
    }
  }
  return best;
}

TEST(DtwEstimate, SameChoiceAsThePlainSearch) {
  std::mt19937_64 rng(5);
  std::uniform_real_distribution<double> rate(30, 300);
  std::uniform_real_distribution<double> unit(0, 1);
  // Lengths down to 1 exercise tiny bands, and rates from 30 to 300 reach past both ends of the 50
  // to 240 template range.
  std::vector<int> lengths = {57, 12, 5, 2, 1};
  for (int i = 0; i < 60; ++i) lengths.push_back(100);
  for (int n : lengths) {
    const double bpm = rate(rng);
    const double amplitude = 0.2 + 3 * unit(rng);
    const double phase = 2 * kPi * unit(rng);
    std::normal_distribution<double> noise(0.0, unit(rng));
    std::vector<double> s;
    for (int j = 0; j < n; ++j) {
      s.push_back(amplitude * std::sin(bpm / 60 * 2 * kPi * j / 50 + phase) + noise(rng));
    }
    EXPECT_EQ(estimateBpmByDTW(s), plainSearch(s)) << "n " << n << " bpm " << bpm;
  }
  // Exact ties between rates: the lower rate wins.
  for (int bpm = 50; bpm <= 240; bpm += 10) {
    const std::vector<double> s = sine(bpm);
    EXPECT_EQ(estimateBpmByDTW(s), plainSearch(s)) << bpm;
  }
}

}  // namespace
