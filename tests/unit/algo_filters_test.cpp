/*
 * Exercises MovingAverageFilter and WeightedMovingAverageFilter: means while the buffer fills and
 * after it slides, resizing, clear, NaN and windows below one. The expected weighted means show
 * weights 10, 11, 12, ... from the oldest held value to the newest, with the sum divided by the
 * total of the weights in use.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

#include "algorithm/movingAverage.h"

namespace {

struct Case {
  const char* name;
  bool weighted;
  int window;
  std::vector<double> inputs;
  std::vector<double> outputs;
};

std::vector<double> run(const Case& c) {
  std::vector<double> out;
  if (c.weighted) {
    WeightedMovingAverageFilter f;
    f.updateWindowSize(c.window);
    for (double x : c.inputs) out.push_back(f.filter(x));
  } else {
    MovingAverageFilter f(c.window);
    for (double x : c.inputs) out.push_back(f.filter(x));
  }
  return out;
}

TEST(MovingAverageFilters, MeansWhileFillingAndWhenFull) {
  // Weighted window 3 on 1, 2, 3 gives (1·10 + 2·11 + 3·12) / 33 = 68/33; while filling with two
  // values the divisor is 10 + 11 = 21.
  const Case cases[] = {
      {"plain fills then slides", false, 3, {1, 2, 3, 4}, {1, 1.5, 2, 3}},
      {"plain window 1 passes through", false, 1, {5, -2, 7}, {5, -2, 7}},
      {"weighted: oldest of a filling buffer weighs 10", true, 7, {1, 2}, {1, 32.0 / 21}},
      {"weighted full window of 3", true, 3, {1, 2, 3}, {1, 32.0 / 21, 68.0 / 33}},
      // After sliding, the oldest kept value takes weight 10 again, not its old weight.
      {"weighted slides", true, 3, {1, 2, 3, 4}, {1, 32.0 / 21, 68.0 / 33, (20 + 33 + 48) / 33.0}},
  };
  for (const Case& c : cases) {
    const std::vector<double> out = run(c);
    ASSERT_EQ(out.size(), c.outputs.size()) << c.name;
    for (std::size_t i = 0; i < out.size(); ++i) {
      EXPECT_DOUBLE_EQ(out[i], c.outputs[i]) << c.name << " at " << i;
    }
  }
}

TEST(MovingAverageFilters, ShrinkingDropsOldestAtOnceAndGrowingRefills) {
  MovingAverageFilter f(9);
  for (int i = 1; i <= 9; ++i) f.filter(i);
  // Shrinking from 9 to 4 drops the oldest five at once, keeping 6 to 9.
  f.updateWindowSize(4);
  EXPECT_EQ(f.buffer(), (std::vector<double>{6, 7, 8, 9}));
  EXPECT_DOUBLE_EQ(f.filter(10), (7 + 8 + 9 + 10) / 4.0);

  f.updateWindowSize(6);
  // Growing to 6 keeps the four held values and divides by the count held, so 11 gives a mean over
  // five until the window fills.
  EXPECT_DOUBLE_EQ(f.filter(11), (7 + 8 + 9 + 10 + 11) / 5.0);
  EXPECT_DOUBLE_EQ(f.filter(12), (7 + 8 + 9 + 10 + 11 + 12) / 6.0);
  EXPECT_DOUBLE_EQ(f.filter(13), (8 + 9 + 10 + 11 + 12 + 13) / 6.0);

  WeightedMovingAverageFilter w;
  for (int i = 1; i <= 7; ++i) w.filter(i);
  w.updateWindowSize(3);
  EXPECT_EQ(w.weights(), (std::vector<int>{10, 11, 12}));
  EXPECT_EQ(w.buffer(), (std::vector<double>{5, 6, 7}));
  // 8 pushes out 5, and the new oldest, 6, takes weight 10: (60 + 77 + 96) / 33.
  EXPECT_DOUBLE_EQ(w.filter(8), (6 * 10 + 7 * 11 + 8 * 12) / 33.0);
}

TEST(MovingAverageFilters, ClearKeepsTheWindow) {
  MovingAverageFilter f(3);
  WeightedMovingAverageFilter w;
  w.updateWindowSize(4);
  for (double x : {4.0, 8.0, 15.0}) {
    f.filter(x);
    w.filter(x);
  }
  f.clear();
  w.clear();
  EXPECT_EQ(f.filter(2.5), 2.5);
  EXPECT_EQ(w.filter(2.5), 2.5);
  EXPECT_EQ(f.windowSize(), 3);
  EXPECT_EQ(w.windowSize(), 4);
  EXPECT_EQ(w.weights().size(), 4u);
}

// With window 2 the NaN taints only the outputs produced while it is buffered; once it leaves, the
// output is a number again.
TEST(MovingAverageFilters, NaNStaysOnlyWhileBuffered) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  MovingAverageFilter f(2);
  WeightedMovingAverageFilter w;
  w.updateWindowSize(2);
  const double inputs[] = {1, nan, 2, 3};
  const bool isNan[] = {false, true, true, false};
  for (int i = 0; i < 4; ++i) {
    EXPECT_EQ(std::isnan(f.filter(inputs[i])), isNan[i]) << i;
    EXPECT_EQ(std::isnan(w.filter(inputs[i])), isNan[i]) << i;
  }
}

TEST(MovingAverageFilters, WindowBelowOneActsAsOne) {
  MovingAverageFilter f(0);
  EXPECT_EQ(f.filter(3), 3);
  EXPECT_EQ(f.filter(5), 5);
  WeightedMovingAverageFilter w;
  w.updateWindowSize(-4);
  EXPECT_EQ(w.filter(3), 3);
  EXPECT_EQ(w.filter(5), 5);
}

}  // namespace
