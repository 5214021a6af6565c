/*
 * Tests RealTimeHRVCalculator, which takes RR intervals in seconds through addInterval and returns
 * an HRVResult of 27 fields read by number through toList. Short and flat buffers, tones on exact
 * spectral bins, band edges, the beat and time limits, NaN eviction and the diagnostic line are
 * checked, with the static helpers _round4, _safeDiv, _safePct and the transform hrv::dft.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <cstring>
#include <limits>
#include <numbers>
#include <random>
#include <string>
#include <vector>

#include "algorithm/hrvCalculator.h"

namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();
constexpr double kPi = std::numbers::pi;
using Calc = RealTimeHRVCalculator;

class Hrv : public ::testing::Test {
 protected:
  // The sink is static, so SetUp points it at this test's vector and TearDown clears it, leaving
  // no callback that captures a finished fixture.
  void SetUp() override {
    Calc::setDiagnosticSink([this](const std::string& line) { diagnostics.push_back(line); });
  }
  void TearDown() override { Calc::setDiagnosticSink({}); }

  static HRVResult feed(Calc& calc, const std::vector<double>& rr) {
    HRVResult last = HRVResult::nan();
    for (double v : rr) last = calc.addInterval(v);
    return last;
  }

  std::vector<std::string> diagnostics;
};

// Expected fields by number (1..27); NaN matches NaN.
void expectFields(const HRVResult& r, const std::vector<std::pair<int, double>>& fields,
                  const char* what) {
  const auto list = r.toList();
  for (auto [number, value] : fields) {
    const double got = list[static_cast<std::size_t>(number - 1)];
    if (std::isnan(value)) {
      EXPECT_TRUE(std::isnan(got)) << what << ": field " << number << " = " << got;
    } else {
      EXPECT_EQ(got, value) << what << ": field " << number;
    }
  }
}

std::vector<std::pair<int, double>> range(int from, int to, double value) {
  std::vector<std::pair<int, double>> out;
  for (int i = from; i <= to; ++i) out.push_back({i, value});
  return out;
}

TEST_F(Hrv, TimeDomainOfShortBuffers) {
  Calc a;
  const HRVResult two = feed(a, {0.8, 1.0});
  expectFields(two, range(1, 5, kNaN), "two intervals");
  expectFields(two, range(6, 9, 0.0), "two intervals");
  expectFields(two, range(10, 27, kNaN), "two intervals");

  Calc b;
  const HRVResult flat = feed(b, {0.8, 0.8, 0.8});
  expectFields(flat, {{1, 800.0}, {2, 0.0}, {3, 0.0}, {4, 0.0}, {5, 0.0}}, "flat");
  expectFields(flat, range(6, 9, 0.0), "flat");
  expectFields(flat, range(10, 27, kNaN), "flat");

  Calc c;
  // Mean 866.6667 ms; field 2 divides the squared deviations 26666.67 by n - 1 = 2, giving
  // 115.4701, and field 5 is 115.4701 / 866.6667 = 0.1332.
  expectFields(feed(c, {0.8, 1.0, 0.8}),
               {{1, 866.6667}, {2, 115.4701}, {3, 200.0}, {4, 200.0}, {5, 0.1332}}, "0.8 1.0 0.8");
  Calc d;  // SDSD uses the mean difference; RMSSD does not
  // Differences 100 and 200 ms: field 3 is sqrt((100² + 200²) / 2) = 158.1139, field 4 their
  // deviation about their mean 150 with divisor n, which is 50.
  expectFields(feed(d, {1.0, 1.1, 1.3}), {{3, 158.1139}, {4, 50.0}}, "rising");
  EXPECT_TRUE(diagnostics.empty());
}

// Intervals around `base` seconds with sines of the given amplitudes (ms) exactly on bins.
std::vector<double> tones(int n, double base, const std::vector<std::pair<int, double>>& bins) {
  std::vector<double> rr;
  for (int m = 0; m < n; ++m) {
    double ms = base * 1000;
    // Bin k over n samples is exactly k whole cycles, so each tone puts its power into one bin.
    for (auto [k, amp] : bins) ms += amp * std::sin(2 * kPi * k * m / n);
    rr.push_back(ms / 1000);
  }
  return rr;
}

TEST_F(Hrv, PowersAndDerivedRatios) {
  // N = 100: LF tone at f = 0.1 (power 50^2 * 100 / 4), HF tone at f = 0.25.
  Calc calc;
  const HRVResult r = feed(calc, tones(100, 0.9, {{10, 50.0}, {25, 25.0}}));
  // Band powers are 50² · 100 / 4 = 62500 and 25² · 100 / 4 = 15625, and the ratios follow: field
  // 10 = 4, field 11 = ln 4, field 14 = 62500 / 78125 = 0.8.
  expectFields(r,
               {{6, 0.0},    {7, 62500.0},  {8, 15625.0}, {9, 78125.0}, {10, 4.0},  {11, 1.3863},
                {12, 0.25},  {13, 1.0},     {14, 0.8},    {15, 0.2},    {16, 80.0}, {17, 20.0},
                {18, -60.0}, {19, -0.6},    {20, 0.0},    {21, 0.0},    {22, -0.6}, {23, -1.3863},
                {24, -0.6},  {25, 12500.0}, {26, -0.6},   {27, 0.2}},
               "two tones");
  ASSERT_FALSE(diagnostics.empty());
  EXPECT_EQ(diagnostics.back(),
            "vlf: 0, lf: 62500, hf: 15625, total: 78125, computeVlf: false, N: 100");
}

TEST_F(Hrv, BandLimitsIncludeLowerAndExcludeUpper) {
  struct Case {
    int n;
    int bin;
    int field;  // 6 VLF, 7 LF, 8 HF, 0 none
  } cases[] = {
      {300, 1, 6},    // f = 0.00333 >= 0.0033
      {300, 11, 6},   // 0.0367
      {300, 12, 7},   // exactly 0.04
      {300, 44, 7},   // 0.1467
      {300, 45, 8},   // exactly 0.15
      {300, 119, 8},  // 0.3967
      {300, 120, 0},  // exactly 0.4
      {299, 5, 0},    // below 300 intervals VLF is not computed
      {30, 2, 0},     // f = 0.0667 with 30 intervals: LF
  };
  // The 30-interval case expects its power in LF, field 7.
  cases[8].field = 7;
  for (const Case& c : cases) {
    Calc calc;
    const HRVResult r = feed(calc, tones(c.n, 0.9, {{c.bin, 40.0}}));
    const double power = 40.0 * 40.0 * c.n / 4;
    const auto list = r.toList();
    for (int field = 6; field <= 8; ++field) {
      EXPECT_EQ(list[field - 1], field == c.field ? power : 0.0)
          << "N " << c.n << " bin " << c.bin << " field " << field;
    }
    EXPECT_EQ(r.totalPower, c.field == 0 ? 0.0 : power) << "N " << c.n << " bin " << c.bin;
  }
}

TEST_F(Hrv, VlfRatiosWithAFullBuffer) {
  Calc calc;
  const HRVResult r = feed(calc, tones(300, 0.9, {{5, 20.0}, {30, 50.0}, {75, 25.0}}));
  // With 300 intervals VLF is computed as 20² · 300 / 4 = 30000; field 20 = 30000 / 187500 = 0.16
  // and field 21 = 30000 / 46875 = 0.64.
  expectFields(r,
               {{6, 30000.0},
                {7, 187500.0},
                {8, 46875.0},
                {9, 264375.0},
                {20, 0.16},
                {21, 0.64},
                {13, 0.8865},
                {22, -0.5319}},
               "three tones");
  EXPECT_EQ(calc.rrIntervals().size(), 300u);
}

TEST_F(Hrv, BufferKeepsFiveMinutesAndThreeHundredBeats) {
  Calc fast;
  // 301 intervals near 0.8 s span about 241 s, so only the 300-beat cap evicts, taking the first
  // value.
  for (int i = 0; i < 301; ++i) fast.addInterval(0.8 + (i % 7) * 0.001);
  ASSERT_EQ(fast.rrIntervals().size(), 300u);
  EXPECT_EQ(fast.rrIntervals().front(), 0.801);  // the first (0.800) went by the beat limit

  Calc slow;
  // 250 intervals of 1.2 s fill the time window, so each further interval evicts the oldest and
  // the count stays at 250.
  for (int i = 0; i < 250; ++i) slow.addInterval(1.2);
  EXPECT_EQ(slow.rrIntervals().size(), 250u);
  slow.addInterval(1.2);
  EXPECT_EQ(slow.rrIntervals().size(), 250u);
  for (int i = 0; i < 500; ++i) slow.addInterval(1.2);
  EXPECT_EQ(slow.rrIntervals().size(), 250u);

  Calc huge;
  huge.addInterval(0.8);
  // A 400 s interval alone exceeds the time window, so both values go and the sum returns to 0.
  huge.addInterval(400.0);  // longer than the window: everything goes
  EXPECT_TRUE(huge.rrIntervals().empty());
  EXPECT_EQ(huge.rrSum(), 0.0);
}

TEST_F(Hrv, NaNIntervalPoisonsTheBufferUntilItLeaves) {
  Calc calc;
  calc.addInterval(0.8);
  calc.addInterval(kNaN);
  HRVResult r;
  // While the NaN is held, the mean and rrSum stay NaN; the 301st interval evicts the first 0.8,
  // the 302nd the NaN, after which the mean is 800 again.
  for (int i = 0; i < 298; ++i) r = calc.addInterval(0.8);
  EXPECT_TRUE(std::isnan(r.avnn));
  EXPECT_TRUE(std::isnan(calc.rrSum()));
  r = calc.addInterval(0.8);  // 301 intervals: the first 0.8 goes
  EXPECT_TRUE(std::isnan(r.avnn));
  r = calc.addInterval(0.8);  // now the NaN goes too
  EXPECT_EQ(calc.rrIntervals().size(), 300u);
  EXPECT_EQ(r.avnn, 800.0);
}

TEST_F(Hrv, FixedResultsAndRaiFollowsSbi) {
  for (double v : HRVResult::zero().toList()) EXPECT_EQ(v, 0.0);
  for (double v : HRVResult::nan().toList()) EXPECT_TRUE(std::isnan(v));
  EXPECT_EQ(HRVResult::kColumnTitles.front(), "AVNN (ms)");
  EXPECT_EQ(HRVResult::kColumnTitles[23], "RAI (ratio)");
  EXPECT_EQ(HRVResult::kColumnTitles.back(), "PR (ratio)");

  std::mt19937_64 rng(3);
  std::uniform_real_distribution<double> rr(0.6, 1.1);
  Calc calc;
  for (int i = 0; i < 320; ++i) {
    const HRVResult r = calc.addInterval(rr(rng));
    // rai must equal sbi in every result, both NaN being allowed.
    EXPECT_TRUE(r.rai == r.sbi || (std::isnan(r.rai) && std::isnan(r.sbi))) << i;
    const auto list = r.toList();
    const auto again = HRVResult::fromList(list).toList();
    // memcmp compares bytes, so NaN fields, which == would reject, must come back from fromList
    // unchanged.
    EXPECT_EQ(std::memcmp(list.data(), again.data(), sizeof list), 0) << i;
  }
}

TEST(HrvHelpers, RoundAndSafeDivision) {
  struct Round {
    double in;
    double out;
  } rounds[] = {
      {0.12345678, 0.1235},     {-0.00004, -0.0}, {0.03125, 0.0313},  {-0.03125, -0.0313},
      {866.66666666, 866.6667}, {1e21, 1e21},     {-2.5e22, -2.5e22}, {kInf, kInf},
  };
  // _round4 keeps four decimals with halves away from zero (0.03125 to 0.0313), keeps a negative
  // zero's sign and leaves 1e21 and infinity unchanged.
  for (const Round& c : rounds) {
    EXPECT_EQ(Calc::_round4(c.in), c.out) << c.in;
    EXPECT_EQ(std::signbit(Calc::_round4(c.in)), std::signbit(c.out)) << c.in;
  }
  EXPECT_TRUE(std::isnan(Calc::_round4(kNaN)));

  struct Div {
    double a;
    double b;
    double quotient;
    double percent;
  } divs[] = {
      {1, 4, 0.25, 25.0},    {1, 0, kNaN, kNaN},    {1, kNaN, kNaN, kNaN}, {1, kInf, kNaN, kNaN},
      {kNaN, 1, kNaN, kNaN}, {kInf, 2, kInf, kInf}, {-3, 2, -1.5, -150.0}, {0, -0.0, kNaN, kNaN},
  };
  // _safeDiv gives NaN for a zero, NaN or infinite divisor or a NaN dividend, passes an infinite
  // dividend through, and _safePct is the quotient times 100.
  for (const Div& c : divs) {
    const double q = Calc::_safeDiv(c.a, c.b);
    const double p = Calc::_safePct(c.a, c.b);
    if (std::isnan(c.quotient)) {
      EXPECT_TRUE(std::isnan(q) && std::isnan(p)) << c.a << "/" << c.b;
    } else {
      EXPECT_EQ(q, c.quotient) << c.a << "/" << c.b;
      EXPECT_EQ(p, c.percent) << c.a << "/" << c.b;
    }
  }
}

TEST(HrvTransform, MatchesTheDirectTransformForEveryLength) {
  std::mt19937_64 rng(1);
  std::normal_distribution<double> noise(0.0, 60.0);
  std::vector<double> re;
  std::vector<double> im;
  for (int n = 30; n <= 300; ++n) {
    std::vector<double> x(n);
    for (double& v : x) v = noise(rng);
    // re and im are reused across lengths, and the loop below reads n entries from each after this
    // call.
    hrv::dft(x, re, im);
    // The direct sum in long double, with the roots of unity taken from a table.
    std::vector<std::complex<long double>> roots(n);
    for (int e = 0; e < n; ++e) {
      roots[e] = std::polar(1.0L, -2.0L * std::numbers::pi_v<long double> * e / n);
    }
    long double worst = 0;
    long double scale = 0;
    for (int k = 0; k < n; ++k) {
      std::complex<long double> sum = 0;
      // Reducing k · m modulo n indexes exact table roots instead of evaluating a large angle.
      for (int m = 0; m < n; ++m) sum += static_cast<long double>(x[m]) * roots[(k * m) % n];
      worst = std::max(worst, std::abs(sum - std::complex<long double>(re[k], im[k])));
      scale = std::max(scale, std::abs(sum));
    }
    EXPECT_LT(worst, 1e-13L * scale * n) << "N " << n;
  }
}

}  // namespace
