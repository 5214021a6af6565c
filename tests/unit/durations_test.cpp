/*
 * Checks the duration helpers from utils.h: the long hours-minutes-seconds text form in both
 * directions, its strict parsing, the zero-padded clock form from a count of seconds, and the
 * fixed list in Values::dataTypes.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <stdexcept>

#include "utils.h"
#include "values.h"

using namespace std::chrono;

TEST(Durations, LongFormBothWays) {
  EXPECT_EQ(durationToString(microseconds(0)), QStringLiteral("0시 0분 0초"));
  EXPECT_EQ(durationToString(hours(1) + minutes(5) + seconds(30)), QStringLiteral("1시 5분 30초"));
  // Anything below a second is dropped, and the hour count widens past two digits without padding.
  EXPECT_EQ(durationToString(hours(100) + milliseconds(999)), QStringLiteral("100시 0분 0초"));
  EXPECT_EQ(stringToDuration(QStringLiteral("1시 2분 3초")), seconds(3723));
  // Minutes and seconds above 59 are still accepted: 90 × 60 + 75 = 5475.
  EXPECT_EQ(stringToDuration(QStringLiteral("0시 90분 75초")), seconds(5475));
  // This is the largest hour count whose seconds still fit a signed 64-bit count, since
  // 2562047788015215 × 3600 stays under 9223372036854775807.
  EXPECT_EQ(stringToDuration(QStringLiteral("2562047788015215시 0분 0초")),
            seconds(2562047788015215LL * 3600));
  const microseconds d = hours(2) + minutes(59) + seconds(7) + milliseconds(600);
  // The round trip loses the 600 ms because duration_cast to seconds truncates.
  EXPECT_EQ(stringToDuration(durationToString(d)), duration_cast<seconds>(d));
}

TEST(Durations, BadLongFormRaises) {
  // Only the form durationToString makes: units in place, digits only, no overflow.
  for (const char* bad :
       {"", "1시 2분", "1시 x분 3초", "1시2분3초", "a b c", "1 2 3", "1시2 0분 0초", "-1시 0분 0초",
        "0시 -5분 0초", "1시 2분 3초 ", "+1시 0분 0초", "시 0분 0초", "1시 2초 3분",
        "99999999999999999999시 0분 0초", "2562047788015216시 0분 0초",
        "0시 0분 9223372036854775808초"}) {
    EXPECT_THROW(stringToDuration(QString::fromUtf8(bad)), std::invalid_argument) << bad;
  }
}

TEST(Durations, ClockForm) {
  struct {
    double seconds;
    const char* text;
  } cases[] = {{59.9, "00:00:59"},
               {931, "00:15:31"},
               {3600, "01:00:00"},
               {360000, "100:00:00"},
               {0, "00:00:00"}};
  // Seconds are truncated rather than rounded, so 59.9 gives 59, and 360000 seconds gives a
  // three-digit hour field.
  for (const auto& c : cases) EXPECT_EQ(durationToStringWithComma(c.seconds), c.text);
  // Out-of-range values are clamped instead of overflowing.
  EXPECT_EQ(durationToStringWithComma(1e300), durationToStringWithComma(9.2e18));
  // NaN is written as zero.
  EXPECT_EQ(durationToStringWithComma(std::nan("")), QStringLiteral("00:00:00"));
}

TEST(Values, DataTypes) {
  ASSERT_EQ(Values::dataTypes.size(), 13);
  EXPECT_EQ(Values::dataTypes[10], QStringLiteral("Multi-Modal"));
  // The last entry is a null QString.
  EXPECT_EQ(Values::dataTypes[12], QString());
  EXPECT_EQ(Values::dataTypes[0], QStringLiteral("PPG"));
}
