// Value-axis rules of the live charts: label steps that stay readable for any range, and a
// range that grows at once but shrinks only after the data has stayed smaller for 2 s.

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "measurement/chart_range.h"

using chart_range::Range;

namespace {

TEST(ChartRange, LabelStepIsFiveWhereTheRangeAllowsIt) {
  const struct {
    double lo, hi;
    int maxLabels;
    double step;
  } cases[] = {
      {-20, 20, 9, 5},                         // idle heart rate: -20 ... 20 every 5
      {-20, 20, 8, 10},     {40, 100, 13, 5},  // 13 labels fit
      {40, 100, 7, 10},                        // too tall for every 5: a multiple of 5
      {40, 200, 7, 50},                        // 10 and 20 would still crowd the axis
      {-1.5, 1.5, 7, 1},                       // gyroscope at rest: not a single "0"
      {-1.2, 1.2, 7, 1},                       // filtered PPG: -1, 0, 1
      {95.5, 100.5, 7, 2},                     // 96, 98, 100
      {0, 0.003, 7, 0.001},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.lo << " .. " << c.hi << " max " << c.maxLabels);
    EXPECT_DOUBLE_EQ(chart_range::readableStep(c.lo, c.hi, c.maxLabels, 5.0), c.step);
  }
}

TEST(ChartRange, PaddedRangeEndsOnRoundNumbers) {
  EXPECT_EQ(chart_range::paddedRange(-1, 1), (Range{-1.5, 1.5}));
  EXPECT_EQ(chart_range::paddedRange(0, 0), (Range{-1, 1}));  // idle chart
  EXPECT_EQ(chart_range::paddedRange(96.2, 96.2), (Range{95.2, 97.2}));
  EXPECT_EQ(chart_range::paddedRange(INFINITY, -INFINITY), (Range{-1, 1}));  // all NaN
}

TEST(ChartRange, GrowsAtOnceAndShrinksAfterTwoQuietSeconds) {
  struct Step {
    std::int64_t ms;
    Range wanted, shown;
  };
  const struct {
    const char* name;
    std::vector<Step> steps;
  } cases[] = {
      {"grows at once on either side",
       {{0, {-1, 1}, {-1, 1}}, {100, {-2, 1}, {-2, 1}}, {200, {0, 3}, {-2, 3}}}},
      {"shrinks after 2 s inside a smaller range",
       {{0, {-2, 2}, {-2, 2}},
        {100, {-1, 1}, {-2, 2}},
        {1000, {-1, 1}, {-2, 2}},
        {2099, {-1, 1}, {-2, 2}},
        {2100, {-1, 1}, {-1, 1}}}},
      {"shrinks to what the quiet seconds needed, not the last frame",
       {{0, {-4, 4}, {-4, 4}},
        {100, {-1, 1}, {-4, 4}},
        {900, {-2, 1}, {-4, 4}},
        {2100, {-1, 1}, {-2, 1}}}},
      {"a return to the full size restarts the wait",
       {{0, {-2, 2}, {-2, 2}},
        {100, {-1, 1}, {-2, 2}},
        {1500, {-2, 2}, {-2, 2}},
        {1600, {-1, 1}, {-2, 2}},
        {2500, {-1, 1}, {-2, 2}},
        {3600, {-1, 1}, {-1, 1}}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    chart_range::StableRange range;
    for (const Step& s : c.steps) {
      SCOPED_TRACE(s.ms);
      EXPECT_EQ(range.update(s.wanted, s.ms), s.shown);
    }
  }
}

}  // namespace
