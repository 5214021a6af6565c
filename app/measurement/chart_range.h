#pragma once
// Value-axis arithmetic of the live charts: readable label steps and a range that does not
// flicker with every redraw. Pure (no widgets) so the rules can be tested on their own.

#include <cstdint>
#include <optional>
#include <utility>

namespace chart_range {

using Range = std::pair<double, double>;

// A label step for [lo, hi] giving at most `maxLabels` labels: `preferred` when the range allows
// it, else the nearest 1-2-5 step (a multiple of `preferred` above it, a fraction below).
// Small ranges get finer steps so the axis shows at least three labels where they fit.
double readableStep(double lo, double hi, int maxLabels, double preferred);

// [lo, hi] with 8 % room on each side, out to round numbers. A flat range becomes one unit
// either side of its value; one without finite values is [-1, 1].
Range paddedRange(double lo, double hi);

// Grows at once to hold the data; shrinks only after the data has stayed inside a smaller
// range for `holdMs`, so a curve that keeps its size keeps its axis.
class StableRange {
 public:
  explicit StableRange(std::int64_t holdMs = 2000) : holdMs_(holdMs) {}
  // `wanted`: the range the data asks for now; `nowMs`: the clock of the caller.
  Range update(Range wanted, std::int64_t nowMs);
  std::optional<Range> current() const { return shown_; }
  void reset() {
    shown_.reset();
    pending_.reset();
  }

 private:
  std::int64_t holdMs_;
  std::optional<Range> shown_;
  std::optional<Range> pending_;  // union of the smaller ranges wanted since `since_`
  std::int64_t since_ = 0;
};

}  // namespace chart_range
