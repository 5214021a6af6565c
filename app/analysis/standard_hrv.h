#pragma once
// Standard heart-rate variability of NN intervals: time domain, Welch spectrum of the series
// resampled at 4 Hz by cubic spline, Poincare SD1/SD2. Unlike the live calculator, it works
// on true beat-to-beat intervals and reports what it cannot compute as too short.

#include <optional>
#include <span>
#include <vector>

namespace analysis {

struct NnInterval {
  double endTime = 0;  // seconds, time of the interval's ending beat
  double ms = 0;
  bool valid = true;  // false: it touches a beat that is neither ok nor corrected
  int piece = 0;      // intervals of one piece are consecutive; pieces are pooled
};

struct HrvLimits {
  double timeDomainS = 60;  // time domain, HF and Poincare
  double lfS = 120;         // LF and LF/HF: the longest piece
  double vlfS = 300;        // VLF: the longest piece
  double unreliableShare = 0.05;
};

struct HrvResult {
  double durationS = 0;  // summed span of the pieces
  int intervals = 0;     // all intervals, excluded ones included
  int excluded = 0;
  double excludedShare = 0;  // excluded / intervals (0 when there are none)
  bool unreliable = false;   // excluded share above the limit
  // Empty: too short.
  std::optional<double> meanNn, sdnn, rmssd, pnn50, meanHr;
  std::optional<double> vlf, lf, hf, lfHf;
  std::optional<double> sd1, sd2;
};

HrvResult standardHrv(std::span<const NnInterval> intervals, const HrvLimits& limits = {});

// Building blocks, public for their tests.
inline constexpr double kResampleHz = 4.0;
// Natural cubic spline through (x, y), x strictly ascending, evaluated at `at`.
std::vector<double> cubicSpline(std::span<const double> x, std::span<const double> y,
                                std::span<const double> at);

struct Spectrum {
  double binHz = 0;           // frequency step
  std::vector<double> power;  // one-sided density, ms^2 / Hz, bins 0 .. W/2
};
// Welch's method: Hann windows of `window` samples, half overlapping, over each series (a
// shorter series is one zero-padded window); each series' mean is removed first. The
// densities of all windows are averaged. Transforms by FFTW with FFTW_ESTIMATE plans.
Spectrum welch(const std::vector<std::vector<double>>& series, std::size_t window, double rate);
// Sum of the density over bins with lo <= f < hi, times the bin width.
double bandPower(const Spectrum& s, double lo, double hi);

}  // namespace analysis
