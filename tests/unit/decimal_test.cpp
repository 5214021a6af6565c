/*
 * Checks that decimal::formatFixed rounds halves away from zero on the double's exact binary
 * value, how formatFixedUnsignedZero treats the sign, and that roundTo returns the double that
 * formatFixed's text reads back as.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "algorithm/decimal.h"

namespace {

struct Case {
  double value;
  int decimals;
  const char* text;
};

// NaN prints as "NaN", 1e21 falls back to exponent form, and a negative value that rounds to zero
// keeps its minus sign.
TEST(Decimal, FormatsHalvesAwayFromZeroOnTheExactValue) {
  const Case cases[] = {
      {0.125, 2, "0.13"},       // exact tie: printf would give 0.12
      {-0.125, 2, "-0.13"},
      {0.375, 2, "0.38"},
      {2.5, 0, "3"},
      {-2.5, 0, "-3"},
      {0.5, 0, "1"},
      {1.005, 2, "1.00"},        // 1.005 is really 1.00499999...: not a tie
      {0.12345678, 4, "0.1235"},
      {9.9995, 3, "9.999"},       // 9.9994999... below the half
      {99.995, 2, "100.00"},     // 99.99500000000000454...: above
      {0.0, 3, "0.000"},
      {1.0, 0, "1"},
      {123456.789, 1, "123456.8"},
      {std::numeric_limits<double>::quiet_NaN(), 4, "NaN"},
      {1e21, 2, "1e+21"},
      {-0.00004, 4, "-0.0000"},
      {-0.0, 2, "-0.00"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(decimal::formatFixed(c.value, c.decimals), c.text)
        << c.value << " at " << c.decimals;
  }
}

// The sign goes only when every kept digit is zero; -0.00005 rounds away from zero to -0.0001 and
// keeps it.
TEST(Decimal, UnsignedZeroDropsTheSignOnlyForZero) {
  EXPECT_EQ(decimal::formatFixedUnsignedZero(-0.00004, 4), "0.0000");
  EXPECT_EQ(decimal::formatFixedUnsignedZero(-0.00005, 4), "-0.0001");
}

TEST(Decimal, RoundToReadsTheTextBack) {
  EXPECT_EQ(decimal::roundTo(0.12345678, 4), 0.1235);
  // Reading "-0.0000" back gives negative zero, which compares equal to 0.0, so signbit is checked
  // separately.
  const double z = decimal::roundTo(-0.00004, 4);
  EXPECT_EQ(z, 0.0);
  EXPECT_TRUE(std::signbit(z));
  EXPECT_TRUE(std::isnan(decimal::roundTo(std::nan(""), 2)));
}

}  // namespace
