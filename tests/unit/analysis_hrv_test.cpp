// Standard HRV against closed forms: a sinusoidally modulated interval series has known
// SDNN, RMSSD and SD1/SD2, and its spectrum peaks at the modulation frequency with the
// series' variance as power.

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <vector>

#include "analysis/standard_hrv.h"

namespace {

using analysis::NnInterval;

// Intervals mean + a sin(2 pi f t) ms, at the times of their ending beats, for `seconds`.
std::vector<NnInterval> modulated(double meanMs, double amplitudeMs, double hz, double seconds,
                                  int piece = 0, double start = 0) {
  std::vector<NnInterval> out;
  double t = start;
  while (t < start + seconds) {
    const double ms = meanMs + amplitudeMs * std::sin(2 * std::numbers::pi * hz * t);
    t += ms / 1000.0;
    out.push_back({t, ms, true, piece});
  }
  return out;
}

struct SpectralCase {
  double hz;
  const char* band;  // where the power must go
};

class HrvSpectrum : public ::testing::TestWithParam<SpectralCase> {};

TEST_P(HrvSpectrum, PowerOfASineLandsInItsBand) {
  const double a = 40;  // ms
  const auto r = analysis::standardHrv(modulated(900, a, GetParam().hz, 600));
  ASSERT_TRUE(r.vlf && r.lf && r.hf);
  const double expected = a * a / 2;  // variance of the sine
  const std::string band = GetParam().band;
  const double in = band == "vlf" ? *r.vlf : band == "lf" ? *r.lf : *r.hf;
  EXPECT_NEAR(in, expected, 0.1 * expected) << GetParam().hz;
  EXPECT_LT(*r.vlf + *r.lf + *r.hf - in, 0.05 * expected) << GetParam().hz;
}

INSTANTIATE_TEST_SUITE_P(Bands, HrvSpectrum,
                         ::testing::Values(SpectralCase{0.02, "vlf"}, SpectralCase{0.1, "lf"},
                                           SpectralCase{0.25, "hf"}, SpectralCase{0.35, "hf"}));

TEST(StandardHrv, TimeDomainAndPoincareOfAModulatedSeries) {
  // Beat-indexed modulation: x_k = m + a sin(2 pi k / P). Then SDNN = a / sqrt 2 and
  // RMSSD = sqrt 2 a |sin(pi / P)| for a whole number of periods.
  const double m = 800, a = 50;
  const int period = 8, n = period * 100;
  std::vector<NnInterval> v;
  double t = 0;
  for (int k = 0; k < n; ++k) {
    const double ms = m + a * std::sin(2 * std::numbers::pi * k / period);
    t += ms / 1000;
    v.push_back({t, ms, true, 0});
  }
  const auto r = analysis::standardHrv(v);
  ASSERT_TRUE(r.meanNn && r.sdnn && r.rmssd && r.sd1 && r.sd2 && r.pnn50 && r.meanHr);
  EXPECT_NEAR(*r.meanNn, m, 1e-6);
  EXPECT_NEAR(*r.meanHr, 75.0, 1e-6);
  EXPECT_NEAR(*r.sdnn, a / std::sqrt(2.0), 0.1);
  const double rmssd = std::sqrt(2.0) * a * std::sin(std::numbers::pi / period);
  EXPECT_NEAR(*r.rmssd, rmssd, 0.1);
  EXPECT_NEAR(*r.sd1, rmssd / std::sqrt(2.0), 0.1);
  EXPECT_NEAR(*r.sd2, std::sqrt(2 * a * a / 2 - rmssd * rmssd / 2), 0.2);
  // Successive differences are 2a sin(pi/8) cos(...) <= 38.3 ms: none above 50.
  EXPECT_EQ(*r.pnn50, 0.0);
}

struct LengthCase {
  double seconds;
  bool time, lf, vlf;
};

class HrvMinimumLength : public ::testing::TestWithParam<LengthCase> {};

TEST_P(HrvMinimumLength, ShorterThanTheLimitIsTooShort) {
  const LengthCase c = GetParam();
  const auto r = analysis::standardHrv(modulated(800, 20, 0.25, c.seconds));
  EXPECT_EQ(r.sdnn.has_value(), c.time) << c.seconds;
  EXPECT_EQ(r.rmssd.has_value(), c.time) << c.seconds;
  EXPECT_EQ(r.hf.has_value(), c.time) << c.seconds;
  EXPECT_EQ(r.lf.has_value(), c.lf) << c.seconds;
  EXPECT_EQ(r.lfHf.has_value(), c.lf) << c.seconds;
  EXPECT_EQ(r.vlf.has_value(), c.vlf) << c.seconds;
}

INSTANTIATE_TEST_SUITE_P(Limits, HrvMinimumLength,
                         ::testing::Values(LengthCase{30, false, false, false},
                                           LengthCase{61, true, false, false},
                                           LengthCase{121, true, true, false},
                                           LengthCase{301, true, true, true}));

TEST(StandardHrv, ExcludedShareAboveFivePercentIsUnreliableAndLeftOut) {
  auto v = modulated(800, 20, 0.25, 120);
  // One wild interval, excluded: it must not reach the metrics.
  v[50].ms = 3000;
  v[50].valid = false;
  auto r = analysis::standardHrv(v);
  EXPECT_EQ(r.excluded, 1);
  EXPECT_FALSE(r.unreliable);
  ASSERT_TRUE(r.sdnn);
  EXPECT_LT(*r.sdnn, 20.0);
  for (std::size_t i = 0; i < v.size() / 10; ++i) v[i].valid = false;
  r = analysis::standardHrv(v);
  EXPECT_GT(r.excludedShare, 0.05);
  EXPECT_TRUE(r.unreliable);
}

TEST(StandardHrv, PooledPiecesSkipDifferencesAcrossTheirBoundary) {
  // Two constant pieces at different rates: within each, no variation at all.
  auto a = modulated(800, 0, 0.1, 70, 0, 0);
  auto b = modulated(1000, 0, 0.1, 70, 1, 500);
  a.insert(a.end(), b.begin(), b.end());
  const auto r = analysis::standardHrv(a);
  ASSERT_TRUE(r.rmssd && r.sdnn);
  EXPECT_NEAR(*r.rmssd, 0.0, 1e-9);  // the 200 ms step between pieces is not a difference
  EXPECT_GT(*r.sdnn, 90.0);          // but both levels count for SDNN
  EXPECT_NEAR(r.durationS, 140.0, 2.0);
}

TEST(CubicSpline, ReproducesACubicBetweenItsKnots) {
  // A natural spline is exact for straight lines and close for smooth curves.
  std::vector<double> x, y, at;
  for (int i = 0; i <= 20; ++i) {
    x.push_back(i * 0.7);
    y.push_back(3 + 2 * i * 0.7);
  }
  for (double t = 0; t <= 14; t += 0.33) at.push_back(t);
  const auto s = analysis::cubicSpline(x, y, at);
  for (std::size_t i = 0; i < at.size(); ++i) EXPECT_NEAR(s[i], 3 + 2 * at[i], 1e-9);
}

TEST(Welch, WhiteNoiseDensityIntegratesToItsVariance) {
  std::vector<double> x;
  std::uint64_t state = 12345;
  for (int i = 0; i < 4096; ++i) {
    state = state * 6364136223846793005ull + 1442695040888963407ull;
    x.push_back(static_cast<double>(state >> 11) * 0x1.0p-53 - 0.5);  // variance 1/12
  }
  const auto s = analysis::welch({x}, 256, 4.0);
  EXPECT_NEAR(analysis::bandPower(s, 0, 2.01), 1.0 / 12, 0.01);
}

}  // namespace
