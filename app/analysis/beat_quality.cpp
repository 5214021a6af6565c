/*
 * Implements beat classification and correction. classifyIntervals scales successive differences
 * and median deviations by running quartile thresholds and assigns a class to each interval.
 * correctBeats turns those classes into beats by moving, inserting or removing peaks, and
 * flagBeats marks beats against unusable spans, motion levels and the plausible interval range.
 */
#include "analysis/beat_quality.h"

#include <algorithm>
#include <cmath>
#include <numeric>

namespace analysis {
namespace {

constexpr double kAlpha = 5.2;
constexpr double kC1 = 0.13;
constexpr double kC2 = 0.17;
constexpr int kQuartileWindow = 91;
constexpr int kMedianWindow = 11;

double quantile(std::vector<double>& v, double q) {
  // Linear interpolation between order statistics.
  std::sort(v.begin(), v.end());
  // Sorts its argument in place; with four values q = 0.25 gives pos 0.75, so the result is v0 +
  // 0.75 (v1 - v0).
  const double pos = q * static_cast<double>(v.size() - 1);
  const std::size_t lo = static_cast<std::size_t>(pos);
  const std::size_t hi = std::min(lo + 1, v.size() - 1);
  return v[lo] + (pos - static_cast<double>(lo)) * (v[hi] - v[lo]);
}

// `statistic` of the values in a centred window of `width` around each position (the window
// shrinks at the ends).
template <class Statistic>
std::vector<double> running(std::span<const double> x, std::size_t width, Statistic statistic) {
  const std::size_t n = x.size();
  const std::size_t half = width / 2;
  std::vector<double> out(n), window;
  for (std::size_t i = 0; i < n; ++i) {
    const std::size_t lo = i >= half ? i - half : 0;
    const std::size_t hi = std::min(n, i + half + 1);
    // A copy, because the statistic sorts and rewrites its window; width 91 takes up to 45 values
    // on each side.
    window.assign(x.begin() + static_cast<std::ptrdiff_t>(lo),
                  x.begin() + static_cast<std::ptrdiff_t>(hi));
    out[i] = statistic(window);
  }
  return out;
}

// alpha x the quartile deviation of |x| over 91 values.
std::vector<double> runningThreshold(std::span<const double> x) {
  return running(x, kQuartileWindow, [](std::vector<double>& w) {
    for (double& v : w) v = std::fabs(v);
    return kAlpha * (quantile(w, 0.75) - quantile(w, 0.25)) / 2.0;
  });
}

std::vector<double> runningMedian(std::span<const double> x) {
  return running(x, kMedianWindow, [](std::vector<double>& w) { return quantile(w, 0.5); });
}

// A scale of zero (perfectly regular intervals) must not turn tiny differences into artefacts.
double scaled(double v, double threshold) {
  return threshold > 1e-9 ? v / threshold : v / 1e-9;
}

}  // namespace

std::string_view qualityName(BeatQuality q) {
  switch (q) {
    case BeatQuality::ok:
      return "ok";
    case BeatQuality::corrected:
      return "corrected";
    case BeatQuality::motion:
      return "motion";
    case BeatQuality::artefact:
      return "artefact";
  }
  // Reached only for a value outside the four enumerators.
  return "artefact";
}

std::vector<BeatClass> classifyIntervals(std::span<const double> rr) {
  const std::size_t n = rr.size();
  std::vector<BeatClass> out(n, BeatClass::normal);
  if (n < 4) return out;

  std::vector<double> drr(n);
  for (std::size_t i = 1; i < n; ++i) drr[i] = rr[i] - rr[i - 1];
  // The first interval has no predecessor, so its difference is the mean of all the others.
  drr[0] = std::accumulate(drr.begin() + 1, drr.end(), 0.0) / static_cast<double>(n - 1);
  const std::vector<double> th1 = runningThreshold(drr);
  std::vector<double> drrs(n);
  for (std::size_t i = 0; i < n; ++i) drrs[i] = scaled(drr[i], th1[i]);

  const std::vector<double> medrr = runningMedian(rr);
  std::vector<double> mrr(n);
  for (std::size_t i = 0; i < n; ++i) {
    mrr[i] = rr[i] - medrr[i];
    if (mrr[i] < 0) mrr[i] *= 2.0;  // short intervals weigh double, as in the paper
  }
  const std::vector<double> th2 = runningThreshold(mrr);

  auto at = [&](std::ptrdiff_t i) {
    // Reflected at the ends.
    const auto last = static_cast<std::ptrdiff_t>(n) - 1;
    if (i < 0) i = -i;
    // Mirrors about the ends: -1 reads index 1 and n reads n - 2.
    if (i > last) i = 2 * last - i;
    return drrs[static_cast<std::size_t>(i)];
  };

  // An ectopic beat shows as a long compensating interval between two drops (its own
  // difference up, both neighbours' down) or the mirror image; the interval marked is the
  // one that starts at the ectopic beat.
  std::vector<bool> ectopic(n, false);
  for (std::size_t i = 0; i < n; ++i) {
    const double s11 = drrs[i];
    const auto si = static_cast<std::ptrdiff_t>(i);
    const double s12 =
        s11 > 0 ? std::max(at(si - 1), at(si + 1)) : std::min(at(si - 1), at(si + 1));
    // With s11 = 2 the neighbour must fall below -0.43; with s11 = -2 it must rise above 0.43.
    ectopic[i] = (s11 > 1 && s12 < -kC1 * s11 - kC2) || (s11 < -1 && s12 > -kC1 * s11 + kC2);
  }
  for (std::size_t i = 0; i < n; ++i) {
    if (ectopic[i]) {
      out[i] = BeatClass::ectopic;
      continue;
    }
    if (i + 1 < n && ectopic[i + 1]) continue;  // the premature interval of the same beat
    const double s11 = drrs[i];
    const double mrrs = scaled(mrr[i], th2[i]);
    if (std::fabs(s11) <= 1 && std::fabs(mrrs) <= 3) continue;
    const auto si = static_cast<std::ptrdiff_t>(i);
    const double s22 =
        s11 >= 0 ? std::min(at(si + 1), at(si + 2)) : std::max(at(si + 1), at(si + 2));
    if (!((s11 < -1 && s22 > 1) || std::fabs(mrrs) > 3 || (s11 > 1 && s22 < -1))) continue;
    const double tol = std::max(th2[i], 1e-9);
    // An extra beat splits a normal interval in two: 0.3 s and 0.5 s against a median of 0.8 s sum
    // to 0.8 and are merged, and ++i then leaves the second half normal.
    if (i + 1 < n && std::fabs(rr[i] + rr[i + 1] - medrr[i]) < tol) {
      out[i] = BeatClass::extra;
      ++i;
    } else if (std::fabs(rr[i] / 2.0 - medrr[i]) < tol) {
      out[i] = BeatClass::missed;
    } else {
      out[i] = BeatClass::longShort;
    }
  }
  return out;
}

std::vector<Beat> correctBeats(std::span<const double> peaks) {
  std::vector<Beat> beats;
  beats.reserve(peaks.size() + 8);
  // No peaks give no beats; a single peak gives one ok beat, as there are no intervals to
  // classify.
  if (peaks.empty()) return beats;
  std::vector<double> rr(peaks.size() - 1);
  for (std::size_t i = 0; i + 1 < peaks.size(); ++i) rr[i] = peaks[i + 1] - peaks[i];
  const std::vector<BeatClass> cls = classifyIntervals(rr);

  beats.push_back({peaks[0]});
  for (std::size_t i = 0; i < rr.size(); ++i) {
    // Interval i runs from peak i to peak i + 1.
    Beat next{peaks[i + 1]};
    // Interval i + 1 starts at peak i + 1, so an ectopic class there moves this beat: peaks 10.0,
    // 10.6 and 11.8 put it at 10.9.
    if (i + 1 < rr.size() && cls[i + 1] == BeatClass::ectopic) {
      next.time = 0.5 * (peaks[i] + peaks[i + 2]);
      next.quality = BeatQuality::corrected;
    }
    // This switch runs after the ectopic move, so a longShort interval turns an already corrected
    // beat into an artefact.
    switch (cls[i]) {
      case BeatClass::normal:
      case BeatClass::ectopic:  // handled with the interval before
        break;
      case BeatClass::missed:
        // Pushed before next, so the inserted beat stays in time order.
        beats.push_back({0.5 * (peaks[i] + peaks[i + 1]), BeatQuality::corrected});
        break;
      case BeatClass::extra:
        next.quality = BeatQuality::corrected;
        // The chain then runs from peak i straight to peak i + 2.
        next.removed = true;
        break;
      case BeatClass::longShort:
        next.quality = BeatQuality::artefact;
        break;
    }
    beats.push_back(next);
  }
  return beats;
}

void flagBeats(std::vector<Beat>& beats, std::span<const double> motionPerSecond,
               std::span<const TimeSpan> unusable, double motionLimit) {
  const Beat* previous = nullptr;
  for (Beat& b : beats) {
    for (const TimeSpan& s : unusable) {
      if (b.time >= s.start && b.time < s.end) b.quality = BeatQuality::artefact;
    }
    // Motion never overrides an artefact from a span; beats before time 0 skip the motion check,
    // and the second is the time truncated.
    if (b.quality != BeatQuality::artefact && b.time >= 0) {
      const auto second = static_cast<std::size_t>(b.time);
      if (second < motionPerSecond.size() && motionPerSecond[second] > motionLimit)
        b.quality = BeatQuality::motion;
    }
    // Removed beats are flagged by spans and motion, but they get no interval check and never
    // serve as the previous beat.
    if (b.removed) continue;
    if (previous != nullptr) {
      const double interval = b.time - previous->time;
      // Checked last, so an implausible interval overrides motion: a beat 0.2 s after the previous
      // one becomes an artefact.
      if (interval < 0.25 || interval > 2.4) b.quality = BeatQuality::artefact;
    }
    previous = &b;
  }
}

}  // namespace analysis
