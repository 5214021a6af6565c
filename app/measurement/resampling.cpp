/*
 * Resamples a batch of scalar or three-axis samples to a fixed count by linear interpolation,
 * scales values to [-1, 1], and picks detrend degrees, filter windows and medians from measured
 * values.
 */
#include "measurement/resampling.h"

#include <algorithm>
#include <cmath>

namespace {

// Position i of 50 over a batch of n: the lower index and the weight of the next one.
struct Position {
  std::size_t base;
  double fraction;
};

Position positionOf(int i, std::size_t n) {
  // The first output lands on input 0 and the last one exactly on input n-1.
  const double x = static_cast<double>(n - 1) * i / (kSamplesPerSecond - 1);
  const double b = std::floor(x);
  return {static_cast<std::size_t>(b), x - b};
}

}  // namespace

std::vector<double> interpolateToFixedLength(const std::vector<double>& batch) {
  std::vector<double> out;
  out.reserve(kSamplesPerSecond);
  const std::size_t n = batch.size();
  for (int i = 0; i < kSamplesPerSecond; ++i) {
    const auto [b, f] = positionOf(i, n);
    // At the last index there is no next sample to blend, so that sample is copied; a batch of one
    // gives copies of it.
    out.push_back(b < n - 1 ? (1 - f) * batch[b] + f * batch[b + 1] : batch[n - 1]);
  }
  return out;
}

std::vector<Triple> interpolationAxis(const std::vector<Triple>& batch) {
  std::vector<Triple> out;
  out.reserve(kSamplesPerSecond);
  const std::size_t n = batch.size();
  for (int i = 0; i < kSamplesPerSecond; ++i) {
    const auto [b, f] = positionOf(i, n);
    if (b >= n - 1) {
      out.push_back(batch[n - 1]);
      continue;
    }
    Triple t{};
    for (int k = 0; k < 3; ++k) t[k] = (1 - f) * batch[b][k] + f * batch[b + 1][k];
    out.push_back(t);
  }
  return out;
}

std::vector<double> normalizeToMinusOneToOne(const std::vector<double>& values) {
  if (values.empty()) return {};
  double mx = values.front(), mn = values.front();
  for (double v : values) {
    // A NaN sample makes the whole window NaN rather than being skipped.
    if (std::isnan(v)) mx = mn = v;
    if (std::isnan(mx)) break;
    mx = std::max(mx, v);
    mn = std::min(mn, v);
  }
  std::vector<double> out;
  out.reserve(values.size());
  // The minimum maps to -1 and the maximum to 1: {2, 4, 6} gives {-1, 0, 1}.
  for (double v : values) out.push_back((v - mn) / (mx - mn) * 2 - 1);
  return out;
}

int acquisitionDetrendDegree(double m, double hr) {
  if (m > 2 && m <= 8) return 5;
  // m = 25 gives 25 at hr 150 but 7 at hr 120.
  if (m > 8) return (m > 20 && hr > 140) ? 25 : 7;
  return 2;
}

FilterWindows filterWindowsForBpm(double median) {
  // A median of 150 gives {8, 8, 4}; a NaN median fails every comparison and gets {3, 4, 3}.
  if (median < 140) return {15, 15, 5};
  if (median < 170) return {8, 8, 4};
  if (median < 190) return {4, 7, 4};
  return {3, 4, 3};
}

double medianOf(std::vector<int> values) {
  std::sort(values.begin(), values.end());
  const std::size_t n = values.size();
  if (n % 2 == 1) return values[n / 2];
  // {3, 1, 4, 2} sorts to {1, 2, 3, 4} and gives 2.5.
  return (values[n / 2 - 1] + values[n / 2]) / 2.0;
}
