/*
 * Checks the measurement conditioning helpers. interpolateToFixedLength and interpolationAxis
 * resample a batch of any size to 50 points by linear interpolation, keeping its first and last
 * values. normalizeToMinusOneToOne rescales a window to the range [-1, 1].
 * acquisitionDetrendDegree chooses a detrend degree from motion and heart rate. medianOf and
 * filterWindowsForBpm pick three filter window sizes from a median heart rate.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "measurement/resampling.h"

namespace {

// Each value equals its index, so an interpolated output equals the input position it was sampled
// at.
std::vector<double> ramp(int n) {
  std::vector<double> v;
  for (int i = 0; i < n; ++i) v.push_back(i);
  return v;
}

TEST(Resampling, AnyBatchBecomesFiftyValuesFromFirstToLast) {
  for (int n : {1, 2, 25, 50, 51, 173}) {
    SCOPED_TRACE(n);
    const auto out = interpolateToFixedLength(ramp(n));
    ASSERT_EQ(out.size(), 50u);
    EXPECT_EQ(out.front(), 0.0);
    EXPECT_EQ(out.back(), n - 1.0);
  }
  EXPECT_EQ(interpolateToFixedLength(ramp(50)), ramp(50));
  // A single sample is repeated for all 50 outputs.
  EXPECT_EQ(interpolateToFixedLength({7.5}), std::vector<double>(50, 7.5));
  // 51 samples: position 1 is 50/49, between samples 1 and 2.
  std::vector<double> b(51, 0.0);
  b[1] = 49;
  b[2] = 98;
  // Output k sits at input position k × 50 / 49; for k = 1 that is 50/49, which gives 49 + (1/49)
  // × (98 − 49) = 50.
  EXPECT_DOUBLE_EQ(interpolateToFixedLength(b)[1], 50.0);
  // 25 samples: every other output lies halfway between two inputs.
  EXPECT_DOUBLE_EQ(interpolateToFixedLength(ramp(25))[1], 24.0 / 49);
}

TEST(Resampling, AxesUseTheSameWeightsPerComponent) {
  std::vector<Triple> batch{{0, 10, -1}, {2, 20, -3}};
  const auto out = interpolationAxis(batch);
  ASSERT_EQ(out.size(), 50u);
  EXPECT_EQ(out.front(), batch.front());
  EXPECT_EQ(out.back(), batch.back());
  // Output 1 is 1/49 of the way from the first triple to the second, and each component is
  // interpolated on its own.
  EXPECT_DOUBLE_EQ(out[1][0], 2.0 / 49);
  EXPECT_DOUBLE_EQ(out[1][1], 10 + 10.0 / 49);
  EXPECT_DOUBLE_EQ(out[1][2], -1 - 2.0 / 49);
}

TEST(Resampling, NormalizesToMinusOneToOneAndFlatWindowsAreNaN) {
  const auto out = normalizeToMinusOneToOne({2, 4, 3});
  // (v − 2) / (4 − 2) × 2 − 1 maps 2, 4 and 3 to −1, 1 and 0.
  EXPECT_EQ(out, (std::vector<double>{-1, 1, 0}));
  for (double v : normalizeToMinusOneToOne({5, 5, 5})) EXPECT_TRUE(std::isnan(v));
  // One NaN in a window makes every output NaN.
  for (double v : normalizeToMinusOneToOne({1, NAN, 3})) EXPECT_TRUE(std::isnan(v));
}

TEST(Conditioning, DegreeFollowsMotionAndHeartRate) {
  struct Case {
    double motion, hr;
    int degree;
  } cases[] = {{0, 70, 2},      {2, 70, 2},     {2.01, 70, 5}, {8, 70, 5},   {8.1, 200, 7},
               {20.5, 141, 25}, {20.5, 140, 7}, {20, 150, 7},  {NAN, 150, 2}};
  for (const Case& c : cases) {
    EXPECT_EQ(acquisitionDetrendDegree(c.motion, c.hr), c.degree) << c.motion << " " << c.hr;
  }
}

TEST(Conditioning, WindowsFollowTheMedianEstimate) {
  EXPECT_EQ(medianOf({130, 150}), 140.0);
  EXPECT_EQ(medianOf({150, 130, 140}), 140.0);
  EXPECT_EQ(medianOf({60}), 60.0);
  // With an even count, the median is the mean of the two middle values.
  EXPECT_EQ(medianOf({60, 70}), 65.0);
  struct Case {
    double median;
    FilterWindows w;
  } cases[] = {{50, {15, 15, 5}}, {135, {15, 15, 5}}, {140, {8, 8, 4}}, {165, {8, 8, 4}},
               {170, {4, 7, 4}},  {185, {4, 7, 4}},   {190, {3, 4, 3}}, {240, {3, 4, 3}}};
  for (const Case& c : cases) EXPECT_EQ(filterWindowsForBpm(c.median), c.w) << c.median;
}

}  // namespace
