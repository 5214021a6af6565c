#include <gtest/gtest.h>

#include <charconv>
#include <cmath>
#include <cstring>
#include <random>
#include <string>

#include "algorithm/decimal.h"

namespace {

// roundTo takes a shortcut for most values; it must give exactly the double that reading
// formatFixed's text back gives, sign of zero included.
double readBack(double v, int decimals) {
  const std::string s = decimal::formatFixed(v, decimals);
  double out = 0;
  std::from_chars(s.data(), s.data() + s.size(), out);
  return out;
}

void expectSameAsText(double v, int decimals) {
  const double fast = decimal::roundTo(v, decimals);
  const double text = readBack(v, decimals);
  ASSERT_EQ(std::memcmp(&fast, &text, sizeof fast), 0)
      << std::hexfloat << v << " at " << decimals << ": " << fast << " vs " << text;
}

TEST(DecimalRoundTo, SameBitsAsTheTextOnRandomTiesAndNearTies) {
  std::mt19937_64 rng(42);
  std::uniform_real_distribution<double> exponent(-12.0, 16.0);
  std::uniform_int_distribution<int> decimalsDist(0, 10);
  std::uniform_int_distribution<long long> integer(-2000000000LL, 2000000000LL);
  std::uniform_int_distribution<int> ulps(-3, 3);
  for (int i = 0; i < 200000; ++i) {
    const int d = decimalsDist(rng);
    const double magnitude = std::pow(10.0, exponent(rng));
    expectSameAsText(rng() % 2 ? magnitude : -magnitude, d);
    // Values at or a few ulps from a half of the last kept digit.
    double tie = (static_cast<double>(integer(rng)) + 0.5) / std::pow(10.0, d);
    for (int k = ulps(rng); k != 0; k += k > 0 ? -1 : 1) {
      tie = std::nextafter(tie, k > 0 ? INFINITY : -INFINITY);
    }
    expectSameAsText(tie, d);
    // Exact binary fractions, some of them exact decimal ties (0.03125 at 4 decimals).
    expectSameAsText(std::ldexp(static_cast<double>(integer(rng) % 100000), -(i % 20)), d);
  }
  for (double v : {0.0, -0.0, 1e-300, -1e-300, 0.5, -0.5, 2.5, -2.5, 0x1p40, -0x1p40, 1e21, 99.995,
                   -0.00004}) {
    for (int d = 0; d <= 8; ++d) expectSameAsText(v, d);
  }
}

}  // namespace
