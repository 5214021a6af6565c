#pragma once
// The fixed-size steps of the acquisition loop: every second of sensor data becomes exactly
// 50 samples, and the conditioning parameters follow the signal.

#include <array>
#include <cmath>
#include <vector>

using Triple = std::array<double, 3>;

inline constexpr int kSamplesPerSecond = 50;

// Linear resampling of N >= 1 values to 50 points spread evenly over the batch.
std::vector<double> interpolateToFixedLength(const std::vector<double>& batch);
// The same positions and weights, per component.
std::vector<Triple> interpolationAxis(const std::vector<Triple>& batch);
// Min-max scaling to [-1, 1]; all-equal values give NaN (0/0), as the chart and file show.
std::vector<double> normalizeToMinusOneToOne(const std::vector<double>& values);

// Detrending degree of the acquisition loop from motion level and heart rate.
int acquisitionDetrendDegree(double motionLevel, double heartRate);

struct FilterWindows {
  int maWindow;
  int wmaWindow;
  int finalMaWindow;
  bool operator==(const FilterWindows&) const = default;
};
// Smoothing windows by the median coarse heart rate.
FilterWindows filterWindowsForBpm(double medianBpm);
// Median of a non-empty list: middle value, or the mean of the two middle values.
double medianOf(std::vector<int> values);

// Motion level of one second of accelerometer triples, as the analysis loop judges it: the
// square roots of the per-axis variances (population form), summed.
template <class Triples>
double motionLevelOf(const Triples& acc) {
  const double n = static_cast<double>(acc.size());
  double level = 0.0;
  for (int axis = 0; axis < 3; ++axis) {
    double mean = 0.0;
    for (const Triple& t : acc) mean += t[axis];
    mean /= n;
    double var = 0.0;
    for (const Triple& t : acc) var += (t[axis] - mean) * (t[axis] - mean);
    level += std::sqrt(var / n);
  }
  return level;
}
