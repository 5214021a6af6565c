/*
 * Checks PolynomialDetrendProcessor: it fits a least-squares polynomial over the first n values
 * with x running from 1 to n, and returns the residuals rounded to four decimals. plainFit builds
 * the normal equations in the plainest way and solves them with the processor's own elimination,
 * so the comparison covers the assembly and the evaluation order bit for bit. Other tests cover
 * rounding and negative zero, exact polynomials, NaN and singular fits, range errors, appending to
 * seeded output, and the matrix helpers.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <random>
#include <stdexcept>
#include <vector>

#include "algorithm/decimal.h"
#include "algorithm/detrendPolynomial.h"

namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

// process() hands back a reference into the temporary processor, so the result is copied out
// before that temporary is destroyed at the end of the return statement.
std::vector<double> detrend(std::vector<double> data, int n, int degree) {
  return PolynomialDetrendProcessor(std::move(data), n, degree).process();
}

// The fit written out plainly, one operation at a time in the order the residuals are
// defined by: the processor may be organised differently but must give the same bits.
std::vector<double> plainFit(const std::vector<double>& y, int n, int p) {
  // Exponents up to 3 use repeated multiplication and higher ones use std::pow. Which operation is
  // used for each exponent is part of what must match bit for bit.
  auto pw = [](double x, int e) {
    return e == 0 ? 1.0 : e == 1 ? x : e == 2 ? x * x : e == 3 ? x * x * x : std::pow(x, e);
  };
  // Normal equations A·c = b, with A[r][s] = Σ x^r·x^s and b[r] = Σ x^r·y over x = 1..n. For n = 2
  // and p = 0 this gives A = [[2]] and b = [y1 + y2].
  PolynomialDetrendProcessor::Matrix a(p + 1, p + 1);
  std::vector<double> b(p + 1);
  for (int r = 0; r <= p; ++r) {
    for (int s = 0; s <= p; ++s) {
      double sum = 0.0;
      for (int k = 0; k < n; ++k) sum += pw(k + 1.0, r) * pw(k + 1.0, s);
      a[r][s] = sum;
    }
    double sum = 0.0;
    for (int k = 0; k < n; ++k) sum += pw(k + 1.0, r) * y[k];
    b[r] = sum;
  }
  const std::vector<double> c = PolynomialDetrendProcessor::_gaussianElimination(a, b);
  std::vector<double> out;
  for (int i = 0; i < n; ++i) {
    double fitted = 0.0;
    for (int j = 0; j <= p; ++j) fitted += c[j] * pw(i + 1.0, j);
    // Each residual y − fitted is rounded with decimal::roundTo to 4 places, the same rounding the
    // tests below expect from the processor.
    out.push_back(decimal::roundTo(y[i] - fitted, 4));
  }
  return out;
}

void expectSameBits(const std::vector<double>& a, const std::vector<double>& b, const char* what) {
  ASSERT_EQ(a.size(), b.size()) << what;
  for (std::size_t i = 0; i < a.size(); ++i) {
    // Two NaNs count as a match, since NaN never compares equal. The signbit check separates 0.0
    // from -0.0, which do compare equal.
    if (std::isnan(a[i]) && std::isnan(b[i])) continue;
    EXPECT_EQ(a[i], b[i]) << what << " at " << i;
    EXPECT_EQ(std::signbit(a[i]), std::signbit(b[i])) << what << " sign at " << i;
  }
}

TEST(PolynomialDetrend, RoundsResidualsToFourDecimalsKeepingNegativeZero) {
  // Degree 0 on two points: the residuals are exactly ±v.
  struct Case {
    double v;
    double rounded;
  } cases[] = {
      {0.12345678, 0.1235},
      {-0.00004, -0.0},
      {0.03125, 0.0313},  // an exact binary tie: halves away from zero
      {2.5e-5, 0.0},
  };
  // For v = -0.00004 the first residual rounds to -0.0. The second residual, +0.00004, must round
  // to +0.0, which is why the sign is checked on both.
  for (const Case& c : cases) {
    const std::vector<double> out = detrend({c.v, -c.v}, 2, 0);
    ASSERT_EQ(out.size(), 2u);
    EXPECT_EQ(out[0], c.rounded) << c.v;
    EXPECT_EQ(std::signbit(out[0]), std::signbit(c.rounded)) << c.v;
    EXPECT_EQ(out[1], -c.rounded) << c.v;
    EXPECT_EQ(std::signbit(out[1]), !std::signbit(c.rounded)) << c.v;
  }
}

TEST(PolynomialDetrend, ExactPolynomialsAndFlatWindowsLeaveZero) {
  struct Case {
    const char* name;
    int degree;
    double (*f)(double);
  } cases[] = {
      {"line under degree 2", 2, [](double x) { return 3 + 2 * x; }},
      {"zeros", 2, [](double) { return 0.0; }},
      {"quadratic under degree 5", 5, [](double x) { return 0.5 * x * x - 4 * x + 1; }},
      {"cubic under degree 7", 7, [](double x) { return 1e-3 * x * x * x - x; }},
  };
  for (const Case& c : cases) {
    std::vector<double> y;
    // x runs from 1 to 100, the same abscissa the processor uses, so each value lies exactly on a
    // polynomial of lower degree than the fit. Any leftover rounds to zero, and EXPECT_EQ accepts
    // either sign of zero.
    for (int i = 1; i <= 100; ++i) y.push_back(c.f(i));
    const std::vector<double> out = detrend(y, 100, c.degree);
    ASSERT_EQ(out.size(), 100u) << c.name;
    for (double r : out) EXPECT_EQ(r, 0.0) << c.name;
  }
}

TEST(PolynomialDetrend, SameBitsAsThePlainFitAtEveryDegreeUsed) {
  // The fixed seed makes the windows the same on every run: a base near 2000 that drifts, plus
  // noise with standard deviation 300.
  std::mt19937_64 rng(7);
  std::normal_distribution<double> noise(0.0, 300.0);
  // At degree 25 on 100 points the sums reach 100^50 = 1e100. Only bit equality with plainFit is
  // checked, not how accurate the fit is.
  for (int degree : {0, 1, 2, 3, 4, 5, 7, 12, 25}) {
    for (int trial = 0; trial < 3; ++trial) {
      std::vector<double> y;
      double drift = 2000;
      for (int i = 0; i < 100; ++i) {
        drift += noise(rng) * 0.1;
        y.push_back(drift + noise(rng) * std::sin(i * 0.4));
      }
      expectSameBits(detrend(y, 100, degree), plainFit(y, 100, degree), "random window");
    }
  }
}

TEST(PolynomialDetrend, UsesOnlyTheWindowAndAppendsPerCall) {
  std::vector<double> y;
  for (int i = 0; i < 150; ++i) y.push_back(std::sin(i * 0.3) * 100 + i * i);
  std::vector<double> first(y.begin(), y.begin() + 100);
  // 150 values with n = 100 give the same bits as the first 100 alone, so values past n are
  // ignored.
  expectSameBits(detrend(y, 100, 5), detrend(first, 100, 5), "150 values");

  // The fourth argument seeds the output, and each process() call appends n residuals after it.
  // Two calls therefore give 1 + 100 + 100 = 201 values, and twice[1] equals twice[101].
  PolynomialDetrendProcessor p(first, 100, 2, {42.0});
  p.process();
  const std::vector<double>& twice = p.process();
  ASSERT_EQ(twice.size(), 201u);
  EXPECT_EQ(twice[0], 42.0);
  EXPECT_EQ(twice[1], twice[101]);
}

TEST(PolynomialDetrend, NaNAndSingularFitsGiveNaNForEveryResidual) {
  std::vector<double> withNaN(100, 1.0);
  withNaN[37] = kNaN;
  struct Case {
    const char* name;
    std::vector<double> data;
    int n;
    int degree;
  } cases[] = {
      {"one NaN sample", withNaN, 100, 2},
      // A normal matrix that is exactly singular leaves a zero pivot. (Singular in theory
      // only, it rounds to tiny pivots and finite residuals: no test for that by design.)
      {"degree of the window", {2.5}, 1, 1},
      {"degree above the window", {2.5, 9.0}, 1, 3},
  };
  // Even a failed fit returns exactly n residuals, all NaN. With n = 1 and degree 1 the normal
  // matrix is [[1, 1], [1, 1]], which is exactly singular.
  for (const Case& c : cases) {
    const std::vector<double> out = detrend(c.data, c.n, c.degree);
    ASSERT_EQ(out.size(), static_cast<std::size_t>(c.n)) << c.name;
    for (double r : out) EXPECT_TRUE(std::isnan(r)) << c.name;
  }
}

TEST(PolynomialDetrend, TooFewValuesIsARangeErrorAndAppendsNothing) {
  // 99 values for n = 100 throw std::out_of_range, and the output still holds only the seed 7.0.
  PolynomialDetrendProcessor p(std::vector<double>(99, 1.0), 100, 2, {7.0});
  EXPECT_THROW(p.process(), std::out_of_range);
  EXPECT_EQ(p.detrendedData(), std::vector<double>{7.0});
  // A negative degree is refused with the same exception type.
  EXPECT_THROW(PolynomialDetrendProcessor({1, 2}, 2, -1).process(), std::out_of_range);
}

TEST(PolynomialDetrend, EliminationPivotsOnTheLargestEntry) {
  // Without a row swap the first pivot is 0 and the solution NaN.
  PolynomialDetrendProcessor::Matrix a = {{0, 1}, {2, 1}};
  std::vector<double> b = {1, 4};
  // After the row swap the system reads 2x + y = 4 and then y = 1, which gives x = 1.5.
  EXPECT_EQ(PolynomialDetrendProcessor::_gaussianElimination(a, b), (std::vector<double>{1.5, 1}));
  // A tiny first pivot would lose the answer to rounding.
  a = {{1e-20, 1}, {1, 1}};
  b = {1, 2};
  const std::vector<double> c = PolynomialDetrendProcessor::_gaussianElimination(a, b);
  // The exact answer is x = 1/(1 − 1e-20) and y just under 1. Both equal 1 within double
  // precision.
  EXPECT_DOUBLE_EQ(c[0], 1.0);
  EXPECT_DOUBLE_EQ(c[1], 1.0);
}

TEST(PolynomialDetrend, MatrixHelpers) {
  const PolynomialDetrendProcessor::Matrix m = {{1, 2, 3}, {4, 5, 6}};
  const PolynomialDetrendProcessor::Matrix t = PolynomialDetrendProcessor::_transpose(m);
  EXPECT_EQ(t, (PolynomialDetrendProcessor::Matrix{{1, 4}, {2, 5}, {3, 6}}));
  // Worked products: 1+4+9 = 14, 4+10+18 = 32, 16+25+36 = 77. The vector product below gives 1−3 =
  // -2 and 4−6 = -2.
  EXPECT_EQ(PolynomialDetrendProcessor::_matrixMultiply(m, t),
            (PolynomialDetrendProcessor::Matrix{{14, 32}, {32, 77}}));
  EXPECT_EQ(PolynomialDetrendProcessor::_matrixVectorMultiply(m, {1, 0, -1}),
            (std::vector<double>{-2, -2}));
  // Mismatched sizes are refused instead of reading past the data.
  EXPECT_THROW(PolynomialDetrendProcessor::_matrixMultiply(m, m), std::invalid_argument);
  EXPECT_THROW(PolynomialDetrendProcessor::_matrixVectorMultiply(m, {1, 2}), std::invalid_argument);
  PolynomialDetrendProcessor::Matrix square = {{1, 0}, {0, 1}};
  // A right-hand side with one entry does not fit the 2×2 matrix.
  std::vector<double> shortB = {1};
  EXPECT_THROW(PolynomialDetrendProcessor::_gaussianElimination(square, shortB),
               std::invalid_argument);
}

}  // namespace
