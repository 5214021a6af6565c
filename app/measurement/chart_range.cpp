/*
 * Picks axis ranges and label steps for the charts. paddedRange pads a data range and snaps it to
 * a 1-2-5 step. readableStep picks a 1-2-5 label step that gives 3 to maxLabels labels where it
 * can. StableRange keeps a shown range that widens at once but narrows only after wanted ranges
 * have stayed inside it for holdMs_.
 */
#include "measurement/chart_range.h"

#include <algorithm>
#include <cmath>

namespace chart_range {

namespace {
// Mantissa (1, 2 or 5) and magnitude of a 1-2-5 step.
std::pair<double, double> split(double step) {
  // The 1e-9 keeps a step like 1000, whose log10 may come out just under 3, in its own decade.
  const double mag = std::pow(10.0, std::floor(std::log10(step) + 1e-9));
  return {std::round(step / mag), mag};
}

// The 1-2-5 step at or above `raw`.
double niceAtLeast(double raw) {
  const double mag = std::pow(10.0, std::floor(std::log10(raw)));
  for (double m : {1.0, 2.0, 5.0, 10.0}) {
    if (m * mag >= raw * (1 - 1e-9)) return m * mag;
  }
  return 10.0 * mag;
}

double nextAbove(double step) {
  const auto [m, mag] = split(step);
  return (m < 1.5 ? 2.0 : m < 3.5 ? 5.0 : 10.0) * mag;
}

double nextBelow(double step) {
  const auto [m, mag] = split(step);
  return (m < 1.5 ? 0.5 : m < 3.5 ? 1.0 : 2.0) * mag;
}

int labelCount(double lo, double hi, double step) {
  // Counts the multiples of step within lo..hi: 0 to 10 by 2 gives 6.
  return static_cast<int>(std::floor(hi / step + 1e-9) - std::ceil(lo / step - 1e-9) + 1);
}

Range unite(Range a, Range b) {
  return {std::min(a.first, b.first), std::max(a.second, b.second)};
}

bool inside(Range inner, Range outer) {
  return inner.first >= outer.first && inner.second <= outer.second;
}
}  // namespace

double readableStep(double lo, double hi, int maxLabels, double preferred) {
  const double span = hi - lo;
  if (!(span > 0) || !std::isfinite(span) || maxLabels < 3) return preferred;
  double step = preferred;
  // Too many labels: coarser steps that stay multiples of the preferred one.
  while (labelCount(lo, hi, step) > maxLabels) step = nextAbove(step);
  // Too few to read a value off: finer steps, as long as they still fit.
  while (labelCount(lo, hi, step) < 3) {
    const double finer = nextBelow(step);
    if (labelCount(lo, hi, finer) > maxLabels) break;
    step = finer;
  }
  return step;
}

Range paddedRange(double lo, double hi) {
  if (!std::isfinite(lo) || !std::isfinite(hi)) return {-1.0, 1.0};
  if (hi - lo < 1e-9) return {lo - 1.0, hi + 1.0};
  const double pad = (hi - lo) * 0.08;
  // For 0..100: pad is 8, and 116 / 8 = 14.5 rounds up to a step of 20, so the range becomes
  // -20..120.
  const double step = niceAtLeast((hi - lo + 2 * pad) / 8);
  return {step * std::floor((lo - pad) / step), step * std::ceil((hi + pad) / step)};
}

Range StableRange::update(Range wanted, std::int64_t nowMs) {
  if (!shown_ || !inside(wanted, *shown_)) {
    shown_ = shown_ ? unite(*shown_, wanted) : wanted;
    pending_.reset();
    return *shown_;
  }
  if (wanted == *shown_) {
    pending_.reset();
    return *shown_;
  }
  if (!pending_) {
    pending_ = wanted;
    since_ = nowMs;
  } else {
    // Narrower wanted ranges gather into a union. It replaces the shown range only after being
    // pending for holdMs_, and pending is dropped if the union grows back to the shown range.
    pending_ = unite(*pending_, wanted);
  }
  if (*pending_ == *shown_) {
    pending_.reset();
  } else if (nowMs - since_ >= holdMs_) {
    shown_ = pending_;
    pending_.reset();
  }
  return *shown_;
}

}  // namespace chart_range
