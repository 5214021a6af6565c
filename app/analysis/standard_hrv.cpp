/*
 * Computes standard HRV measures from NN intervals that are grouped into numbered pieces. It first
 * splits the intervals into pieces, keeping only the valid ones and measuring each piece's span.
 * The time-domain and Poincaré measures pool the valid intervals across pieces, but successive
 * differences stay within a piece. For the spectrum, each piece is resampled by cubic spline onto
 * a 4 Hz grid. welch then averages Hann-windowed FFT densities, and bandPower sums them over the
 * VLF, LF and HF bands. Each measure is filled only when the summed duration or the longest piece
 * reaches its limit.
 */
#include "analysis/standard_hrv.h"

#include <fftw3.h>

#include <algorithm>
#include <cmath>
#include <numbers>

namespace analysis {
namespace {

// Band edges in Hz. Bands include their lower edge and exclude their upper edge.
constexpr double kVlfLo = 0.0033, kLfLo = 0.04, kHfLo = 0.15, kHfHi = 0.4;

struct Piece {
  std::vector<double> t, ms;  // valid intervals only
  double span = 0;
};

// A new piece starts wherever the piece number changes from the previous interval. A span runs
// from the start of the piece's first interval (endTime - ms / 1000) to the end of its last, and
// invalid intervals count toward it.
std::vector<Piece> splitPieces(std::span<const NnInterval> intervals) {
  std::vector<Piece> pieces;
  double start = 0, end = 0;
  for (std::size_t i = 0; i < intervals.size(); ++i) {
    const NnInterval& v = intervals[i];
    if (i == 0 || v.piece != intervals[i - 1].piece) {
      if (!pieces.empty()) pieces.back().span = end - start;
      pieces.emplace_back();
      start = v.endTime - v.ms / 1000.0;
    }
    end = v.endTime;
    if (v.valid) {
      pieces.back().t.push_back(v.endTime);
      pieces.back().ms.push_back(v.ms);
    }
  }
  if (!pieces.empty()) pieces.back().span = end - start;
  return pieces;
}

// FFTW plans are not re-entrant to make; one plan per window length, made once.
class RealTransform {
 public:
  // The output holds n / 2 + 1 complex bins, as an FFTW real-to-complex transform of length n
  // produces.
  explicit RealTransform(std::size_t n)
      : n_(n),
        in_(fftw_alloc_real(n)),
        out_(fftw_alloc_complex(n / 2 + 1)),
        plan_(fftw_plan_dft_r2c_1d(static_cast<int>(n), in_, out_, FFTW_ESTIMATE)) {}
  ~RealTransform() {
    fftw_destroy_plan(plan_);
    fftw_free(in_);
    fftw_free(out_);
  }
  RealTransform(const RealTransform&) = delete;
  RealTransform& operator=(const RealTransform&) = delete;

  double* input() { return in_; }
  void run() { fftw_execute(plan_); }
  // This is the squared magnitude of bin k from the last run().
  double magnitudeSquared(std::size_t k) const {
    return out_[k][0] * out_[k][0] + out_[k][1] * out_[k][1];
  }

 private:
  std::size_t n_;
  double* in_;
  fftw_complex* out_;
  fftw_plan plan_;
};

}  // namespace

std::vector<double> cubicSpline(std::span<const double> x, std::span<const double> y,
                                std::span<const double> at) {
  const std::size_t n = x.size();
  std::vector<double> out;
  out.reserve(at.size());
  // With one point the result is constant. With two points no second derivatives are solved, so
  // they stay 0 and the result is linear.
  if (n == 0) return out;
  if (n == 1) {
    out.assign(at.size(), y[0]);
    return out;
  }
  // Second derivatives by the tridiagonal system of a natural spline (Thomas algorithm).
  std::vector<double> m(n, 0.0), c(n, 0.0), d(n, 0.0);
  for (std::size_t i = 1; i + 1 < n; ++i) {
    const double h0 = x[i] - x[i - 1], h1 = x[i + 1] - x[i];
    const double a = h0, b = 2.0 * (h0 + h1), cc = h1;
    const double r = 6.0 * ((y[i + 1] - y[i]) / h1 - (y[i] - y[i - 1]) / h0);
    const double denom = b - a * c[i - 1];
    c[i] = cc / denom;
    d[i] = (r - a * d[i - 1]) / denom;
  }
  // Back substitution; m[0] and m[n - 1] stay 0, the natural end conditions.
  for (std::size_t i = n - 1; i-- > 1;) m[i] = d[i] - c[i] * m[i + 1];

  std::size_t seg = 0;
  for (double t : at) {
    while (seg + 2 < n && t > x[seg + 1]) ++seg;
    const double h = x[seg + 1] - x[seg];
    const double a = (x[seg + 1] - t) / h, b = (t - x[seg]) / h;
    out.push_back(a * y[seg] + b * y[seg + 1] +
                  ((a * a * a - a) * m[seg] + (b * b * b - b) * m[seg + 1]) * h * h / 6.0);
  }
  return out;
}

Spectrum welch(const std::vector<std::vector<double>>& series, std::size_t window, double rate) {
  Spectrum s;
  if (window < 2) return s;
  // Example: rate 4 Hz and window 1200 give bins 1/300 ≈ 0.00333 Hz apart, which puts bin 1 just
  // above the VLF lower edge of 0.0033.
  s.binHz = rate / static_cast<double>(window);
  s.power.assign(window / 2 + 1, 0.0);
  RealTransform fft(window);
  std::vector<double> w;
  int windows = 0;

  auto add = [&](const double* x, std::size_t len, double mean) {
    // Hann window of the data length; zero padding up to the transform length.
    w.resize(len);
    double sumW2 = 0;
    for (std::size_t i = 0; i < len; ++i) {
      w[i] = len > 1 ? 0.5 - 0.5 * std::cos(2.0 * std::numbers::pi * static_cast<double>(i) /
                                            static_cast<double>(len - 1))
                     : 1.0;
      sumW2 += w[i] * w[i];
    }
    // sumW2 can be 0 when len is 2, since both Hann weights are 0. Such a window is skipped and
    // not counted.
    if (!(sumW2 > 0)) return;
    double* in = fft.input();
    for (std::size_t i = 0; i < window; ++i) in[i] = i < len ? (x[i] - mean) * w[i] : 0.0;
    fft.run();
    // Dividing by rate and the window's energy gives a density. Bins other than DC and the Nyquist
    // bin are doubled to make the spectrum one-sided.
    const double scale = 1.0 / (rate * sumW2);
    for (std::size_t k = 0; k < s.power.size(); ++k) {
      const bool edge = k == 0 || (window % 2 == 0 && k == window / 2);
      s.power[k] += fft.magnitudeSquared(k) * scale * (edge ? 1.0 : 2.0);
    }
    ++windows;
  };

  for (const std::vector<double>& x : series) {
    if (x.size() < 2) continue;
    double mean = 0;
    for (double v : x) mean += v;
    mean /= static_cast<double>(x.size());
    if (x.size() <= window) {
      add(x.data(), x.size(), mean);
      continue;
    }
    const std::size_t step = window / 2;
    std::size_t start = 0;
    for (; start + window <= x.size(); start += step) add(x.data() + start, window, mean);
    // The tail that no window reached gets one aligned to the end.
    if (start - step + window < x.size()) add(x.data() + x.size() - window, window, mean);
  }
  if (windows > 0) {
    // Every window from every series weighs equally in the average.
    for (double& p : s.power) p /= windows;
  }
  return s;
}

double bandPower(const Spectrum& s, double lo, double hi) {
  double sum = 0;
  for (std::size_t k = 0; k < s.power.size(); ++k) {
    const double f = static_cast<double>(k) * s.binHz;
    if (f >= lo && f < hi) sum += s.power[k];
  }
  return sum * s.binHz;
}

HrvResult standardHrv(std::span<const NnInterval> intervals, const HrvLimits& limits) {
  HrvResult r;
  r.intervals = static_cast<int>(intervals.size());
  // Invalid intervals are counted as excluded but kept in the input, so they still separate
  // successive differences.
  for (const NnInterval& v : intervals) r.excluded += v.valid ? 0 : 1;
  r.excludedShare = r.intervals > 0 ? static_cast<double>(r.excluded) / r.intervals : 0.0;
  r.unreliable = r.excludedShare > limits.unreliableShare;

  const std::vector<Piece> pieces = splitPieces(intervals);
  double longest = 0;
  std::size_t validCount = 0;
  for (const Piece& p : pieces) {
    r.durationS += p.span;
    longest = std::max(longest, p.span);
    validCount += p.ms.size();
  }

  // The variance divides by n - 1 and pools the valid intervals of all pieces around one common
  // mean.
  if (r.durationS >= limits.timeDomainS && validCount >= 3) {
    double sum = 0;
    for (const Piece& p : pieces) {
      for (double v : p.ms) sum += v;
    }
    const double mean = sum / static_cast<double>(validCount);
    double sq = 0;
    for (const Piece& p : pieces) {
      for (double v : p.ms) sq += (v - mean) * (v - mean);
    }
    const double var = sq / static_cast<double>(validCount - 1);
    // Successive differences only between neighbouring valid intervals of one piece.
    double sumD = 0, sumD2 = 0;
    int nD = 0, over50 = 0;
    for (std::size_t i = 1; i < intervals.size(); ++i) {
      const NnInterval& a = intervals[i - 1];
      const NnInterval& b = intervals[i];
      if (!a.valid || !b.valid || a.piece != b.piece) continue;
      const double d = b.ms - a.ms;
      sumD += d;
      sumD2 += d * d;
      ++nD;
      if (std::fabs(d) > 50.0) ++over50;
    }
    r.meanNn = mean;
    r.sdnn = std::sqrt(var);
    // Example: a mean NN of 800 ms gives 75 beats per minute.
    r.meanHr = 60000.0 / mean;
    if (nD >= 2) {
      r.rmssd = std::sqrt(sumD2 / nD);
      r.pnn50 = 100.0 * over50 / nD;
      const double meanD = sumD / nD;
      const double varD = (sumD2 - nD * meanD * meanD) / (nD - 1);
      // SD1² = var(ΔNN) / 2 and SD2² = 2·SDNN² − var(ΔNN) / 2. Rounding could make these slightly
      // negative, so they are clamped at 0.
      r.sd1 = std::sqrt(std::max(0.0, 0.5 * varD));
      r.sd2 = std::sqrt(std::max(0.0, 2.0 * var - 0.5 * varD));
    }
  }

  if (r.durationS >= limits.timeDomainS) {
    std::vector<std::vector<double>> resampled;
    std::size_t longestSamples = 0;
    for (const Piece& p : pieces) {
      if (p.t.size() < 3) continue;
      // The grid runs from the piece's first valid time to its last: a 10.1 s span gives
      // floor(40.4) + 1 = 41 samples.
      const auto count =
          static_cast<std::size_t>(std::floor((p.t.back() - p.t.front()) * kResampleHz)) + 1;
      std::vector<double> grid(count);
      for (std::size_t k = 0; k < count; ++k)
        grid[k] = p.t.front() + static_cast<double>(k) / kResampleHz;
      resampled.push_back(cubicSpline(p.t, p.ms, grid));
      longestSamples = std::max(longestSamples, grid.size());
    }
    const std::size_t window =
        std::min(longestSamples, static_cast<std::size_t>(limits.vlfS * kResampleHz));
    if (window >= 16) {
      const Spectrum s = welch(resampled, window, kResampleHz);
      r.hf = bandPower(s, kHfLo, kHfHi);
      if (longest >= limits.lfS) {
        r.lf = bandPower(s, kLfLo, kHfLo);
        if (*r.hf > 0) r.lfHf = *r.lf / *r.hf;
      }
      if (longest >= limits.vlfS) r.vlf = bandPower(s, kVlfLo, kLfLo);
    }
  }
  return r;
}

}  // namespace analysis
