#pragma once
// Streaming smoothers for the conditioned PPG. Both keep their history between calls, so
// consecutive batches are smoothed without a seam, and both sum oldest to newest so every
// machine gives the same numbers.

#include <vector>

// Plain mean of the most recent `windowSize` values.
class MovingAverageFilter {
 public:
  explicit MovingAverageFilter(int windowSize);

  // Appends x and returns the mean of the values held after the append (fewer than
  // windowSize while the buffer is still filling).
  double filter(double x);
  // Takes effect from the next filter call; a smaller window drops the oldest values at once.
  void updateWindowSize(int windowSize);
  // Empties the buffer; the window size stays.
  void clear();

  int windowSize() const { return windowSize_; }
  const std::vector<double>& buffer() const { return buffer_; }  // oldest first

 private:
  int windowSize_;
  std::vector<double> buffer_;
};

// Linearly weighted mean: in a buffer of n values the oldest weighs 10 and the newest
// 10 + n - 1, so newer values count more.
class WeightedMovingAverageFilter {
 public:
  static constexpr int kDefaultWindowSize = 7;

  WeightedMovingAverageFilter();

  double filter(double x);
  void updateWindowSize(int windowSize);
  void clear();

  int windowSize() const { return windowSize_; }
  const std::vector<double>& buffer() const { return buffer_; }  // oldest first
  const std::vector<int>& weights() const { return weights_; }   // 10, 11, ...

 private:
  int windowSize_;
  std::vector<double> buffer_;
  std::vector<int> weights_;
};
