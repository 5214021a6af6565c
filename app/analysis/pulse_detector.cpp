#include "analysis/pulse_detector.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace analysis {
namespace {

struct Biquad {
  double b0, b1, b2, a1, a2;
};

// Second-order Butterworth sections by the bilinear transform with pre-warping.
Biquad butterworth(double cutoffHz, double sampleRate, bool highPass) {
  const double k = std::tan(std::numbers::pi * cutoffHz / sampleRate);
  const double norm = 1.0 / (1.0 + std::numbers::sqrt2 * k + k * k);
  Biquad q{};
  if (highPass) {
    q.b0 = norm;
    q.b1 = -2.0 * norm;
  } else {
    q.b0 = k * k * norm;
    q.b1 = 2.0 * q.b0;
  }
  q.b2 = q.b0;
  q.a1 = 2.0 * (k * k - 1.0) * norm;
  q.a2 = (1.0 - std::numbers::sqrt2 * k + k * k) * norm;
  return q;
}

void runForward(const Biquad& q, std::vector<double>& x) {
  double z1 = 0, z2 = 0;  // transposed direct form II
  for (double& v : x) {
    const double y = q.b0 * v + z1;
    z1 = q.b1 * v - q.a1 * y + z2;
    z2 = q.b2 * v - q.a2 * y;
    v = y;
  }
}

void runBothWays(const Biquad& q, std::vector<double>& x) {
  runForward(q, x);
  std::reverse(x.begin(), x.end());
  runForward(q, x);
  std::reverse(x.begin(), x.end());
}

// NaN runs become straight lines between their neighbours (held at the ends).
std::vector<double> bridgeNaN(std::span<const double> x) {
  std::vector<double> out(x.begin(), x.end());
  const std::size_t n = out.size();
  std::size_t i = 0;
  while (i < n) {
    if (!std::isnan(out[i])) {
      ++i;
      continue;
    }
    std::size_t j = i;
    while (j < n && std::isnan(out[j])) ++j;
    const bool haveLeft = i > 0, haveRight = j < n;
    for (std::size_t k = i; k < j; ++k) {
      if (haveLeft && haveRight) {
        const double f = static_cast<double>(k - i + 1) / static_cast<double>(j - i + 1);
        out[k] = out[i - 1] + f * (out[j] - out[i - 1]);
      } else if (haveLeft) {
        out[k] = out[i - 1];
      } else if (haveRight) {
        out[k] = out[j];
      } else {
        out[k] = 0.0;
      }
    }
    i = j;
  }
  return out;
}

// Centred moving average of odd width w; near the ends the window shrinks to what exists.
std::vector<double> centredMean(const std::vector<double>& x, int w) {
  const std::size_t n = x.size();
  const std::size_t half = static_cast<std::size_t>(w / 2);
  std::vector<double> prefix(n + 1, 0.0);
  for (std::size_t i = 0; i < n; ++i) prefix[i + 1] = prefix[i] + x[i];
  std::vector<double> out(n);
  for (std::size_t i = 0; i < n; ++i) {
    const std::size_t lo = i >= half ? i - half : 0;
    const std::size_t hi = std::min(n, i + half + 1);
    out[i] = (prefix[hi] - prefix[lo]) / static_cast<double>(hi - lo);
  }
  return out;
}

int oddSamples(double seconds, double rate) {
  int w = static_cast<int>(std::lround(seconds * rate));
  if (w % 2 == 0) ++w;
  return std::max(w, 3);
}

}  // namespace

std::vector<double> bandPass(std::span<const double> input, const PulseDetectorParams& p) {
  std::vector<double> x = bridgeNaN(input);
  const std::size_t n = x.size();
  if (n == 0) return x;
  // Odd reflection at both ends keeps the start-up transients out of the signal; the first
  // value is taken off so the high-pass does not see a step from zero to the baseline.
  const std::size_t pad = std::min(n - 1, static_cast<std::size_t>(3.0 * p.sampleRate));
  std::vector<double> padded;
  padded.reserve(n + 2 * pad);
  for (std::size_t i = pad; i >= 1; --i) padded.push_back(2.0 * x.front() - x[i]);
  padded.insert(padded.end(), x.begin(), x.end());
  for (std::size_t i = 1; i <= pad; ++i) padded.push_back(2.0 * x.back() - x[n - 1 - i]);
  const double offset = padded.front();
  for (double& v : padded) v -= offset;
  runBothWays(butterworth(p.lowHz, p.sampleRate, true), padded);
  if (p.highHz < p.sampleRate / 2) runBothWays(butterworth(p.highHz, p.sampleRate, false), padded);
  return {padded.begin() + static_cast<std::ptrdiff_t>(pad),
          padded.begin() + static_cast<std::ptrdiff_t>(pad + n)};
}

std::vector<double> detectPulses(std::span<const double> ppg, const PulseDetectorParams& p) {
  std::vector<double> peaks;
  if (ppg.size() < 3 || std::all_of(ppg.begin(), ppg.end(), [](double v) { return std::isnan(v); }))
    return peaks;
  const std::vector<double> s = bandPass(ppg, p);
  const std::size_t n = s.size();
  std::vector<double> z(n);
  double meanSquare = 0;
  for (std::size_t i = 0; i < n; ++i) {
    const double c = std::max(s[i], 0.0);
    z[i] = c * c;
    meanSquare += z[i];
  }
  meanSquare /= static_cast<double>(n);
  if (!(meanSquare > 0)) return peaks;
  const int w1 = oddSamples(p.peakWindowS, p.sampleRate);
  const int w2 = oddSamples(p.beatWindowS, p.sampleRate);
  const std::vector<double> maPeak = centredMean(z, w1);
  const std::vector<double> maBeat = centredMean(z, w2);
  const double alpha = p.beta * meanSquare;
  // The paper keeps blocks at least W1 wide; at 50 Hz and fast rates a systolic peak spans
  // fewer samples than that, so half of W1 is asked for and the refractory time below merges
  // what a noisy block splits.
  const int minBlock = (w1 + 1) / 2;

  std::vector<std::size_t> peakIndex;
  std::size_t i = 0;
  while (i < n) {
    if (!(maPeak[i] > maBeat[i] + alpha)) {
      ++i;
      continue;
    }
    std::size_t j = i;
    while (j < n && maPeak[j] > maBeat[j] + alpha) ++j;
    if (static_cast<int>(j - i) >= minBlock) {
      std::size_t best = i;
      for (std::size_t k = i; k < j; ++k) {
        if (s[k] > s[best]) best = k;
      }
      peakIndex.push_back(best);
    }
    i = j;
  }

  // A block split by noise gives two peaks of one beat: keep the higher.
  const double refractory = p.refractoryS * p.sampleRate;
  std::vector<std::size_t> kept;
  for (std::size_t idx : peakIndex) {
    if (!kept.empty() && static_cast<double>(idx - kept.back()) < refractory) {
      if (s[idx] > s[kept.back()]) kept.back() = idx;
      continue;
    }
    kept.push_back(idx);
  }

  peaks.reserve(kept.size());
  for (std::size_t k : kept) {
    double offset = 0;
    if (k > 0 && k + 1 < n) {
      const double a = s[k - 1], b = s[k], c = s[k + 1];
      const double denom = a - 2.0 * b + c;
      if (denom < 0) offset = std::clamp(0.5 * (a - c) / denom, -0.5, 0.5);
    }
    peaks.push_back((static_cast<double>(k) + offset) / p.sampleRate);
  }
  return peaks;
}

}  // namespace analysis
