/*
 * Implements the two streaming smoothers. Each filter call appends through the shared append
 * helper, which holds the buffer at the window size by dropping the oldest value, and then
 * averages what is held. Window changes go through validWindow and trim, so a shrink drops the
 * oldest values at once. The weighted filter also rebuilds its weights there, and its constructor
 * relies on that to build its first weights.
 */
#include "algorithm/movingAverage.h"

#include <algorithm>
#include <cstddef>

namespace {

// A window below 1 would leave nothing to average after the append; treat it as 1.
int validWindow(int windowSize) {
  return std::max(1, windowSize);
}

void append(std::vector<double>& buffer, double x, int windowSize) {
  buffer.push_back(x);
  if (buffer.size() > static_cast<std::size_t>(windowSize)) buffer.erase(buffer.begin());
}

void trim(std::vector<double>& buffer, int windowSize) {
  const auto keep = static_cast<std::size_t>(windowSize);
  if (buffer.size() > keep) {
    buffer.erase(buffer.begin(),
                 buffer.begin() + static_cast<std::ptrdiff_t>(buffer.size() - keep));
  }
}

}  // namespace

MovingAverageFilter::MovingAverageFilter(int windowSize) : windowSize_(validWindow(windowSize)) {
  // One more than the window, because append pushes before it erases.
  buffer_.reserve(static_cast<std::size_t>(windowSize_) + 1);
}

double MovingAverageFilter::filter(double x) {
  append(buffer_, x, windowSize_);
  double sum = 0.0;
  for (double v : buffer_) sum += v;
  return sum / static_cast<double>(buffer_.size());
}

void MovingAverageFilter::updateWindowSize(int windowSize) {
  windowSize_ = validWindow(windowSize);
  trim(buffer_, windowSize_);
}

void MovingAverageFilter::clear() {
  buffer_.clear();
}

WeightedMovingAverageFilter::WeightedMovingAverageFilter() {
  updateWindowSize(kDefaultWindowSize);
}

double WeightedMovingAverageFilter::filter(double x) {
  append(buffer_, x, windowSize_);
  const std::size_t n = buffer_.size();
  int denominator = 0;
  double numerator = 0.0;
  for (std::size_t i = 0; i < n; ++i) {
    denominator += weights_[i];
    numerator += buffer_[i] * weights_[i];
  }
  // Weights start at 10 from the oldest held value, so with window 3 and buffer 1, 2, 3 the result
  // is (10 + 22 + 36) / 33 ≈ 2.06. The denominator is never 0, since the buffer holds at least x.
  return numerator / denominator;
}

void WeightedMovingAverageFilter::updateWindowSize(int windowSize) {
  windowSize_ = validWindow(windowSize);
  weights_.resize(static_cast<std::size_t>(windowSize_));
  for (int i = 0; i < windowSize_; ++i) weights_[static_cast<std::size_t>(i)] = 10 + i;
  trim(buffer_, windowSize_);
}

void WeightedMovingAverageFilter::clear() {
  buffer_.clear();
}
