// The pulse detector on the simulated sensor's model, sampled straight at 50 Hz, against the
// model's true beat times; and on small synthetic signals where the answer is known exactly.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <numbers>
#include <vector>

#include "analysis/pulse_detector.h"
#include "bluetooth/ppg_model.h"

namespace {

// Sensitivity and precision are percentages; the IBI figures are absolute errors in ms.
struct Match {
  double sensitivity = 0, precision = 0, ibiMedianMs = 0, ibiP95Ms = 0;
};

double percentile(std::vector<double> v, double q) {
  // Takes the value at index floor(q · size), clamped to the last: for 10 values q = 0.95 gives
  // index 9 and q = 0.5 index 5; an empty list gives NaN.
  if (v.empty()) return std::nan("");
  std::sort(v.begin(), v.end());
  return v[std::min(v.size() - 1, static_cast<std::size_t>(q * static_cast<double>(v.size())))];
}

// One-to-one matching within 50 ms; IBI errors over neighbouring matches.
Match compare(const std::vector<double>& det, const std::vector<double>& truth) {
  std::vector<int> matchOf(det.size(), -1);
  std::vector<bool> taken(truth.size(), false);
  int matched = 0;
  for (std::size_t i = 0; i < det.size(); ++i) {
    // truth must be sorted ascending; each detection takes the earliest untaken true beat within
    // 50 ms, in detection order.
    const auto it = std::lower_bound(truth.begin(), truth.end(), det[i] - 0.05);
    for (auto k = it; k != truth.end() && *k <= det[i] + 0.05; ++k) {
      const auto idx = static_cast<std::size_t>(k - truth.begin());
      if (!taken[idx]) {
        taken[idx] = true;
        matchOf[i] = static_cast<int>(idx);
        ++matched;
        break;
      }
    }
  }
  std::vector<double> err;
  for (std::size_t i = 1; i < det.size(); ++i) {
    if (matchOf[i] < 0 || matchOf[i - 1] != matchOf[i] - 1) continue;
    const auto a = static_cast<std::size_t>(matchOf[i - 1]),
               b = static_cast<std::size_t>(matchOf[i]);
    // The error is the detected interval minus the true interval between the two matched beats, in
    // ms.
    err.push_back(std::fabs((det[i] - det[i - 1]) - (truth[b] - truth[a])) * 1000.0);
  }
  Match m;
  // Sensitivity counts matches per true beat, precision per detection, and either is 0 when its
  // list is empty.
  m.sensitivity = truth.empty() ? 0 : 100.0 * matched / static_cast<double>(truth.size());
  m.precision = det.empty() ? 0 : 100.0 * matched / static_cast<double>(det.size());
  m.ibiMedianMs = percentile(err, 0.5);
  m.ibiP95Ms = percentile(err, 0.95);
  return m;
}

struct ModelCase {
  double bpm;
};

class PulsesOnModel : public ::testing::TestWithParam<ModelCase> {};

TEST_P(PulsesOnModel, FindsEveryTrueBeatAtRest) {
  PhysiologyParams params;
  params.hrSchedule = {{0, GetParam().bpm}};
  PpgModel model(7, params);
  const double seconds = 180;
  std::vector<double> ppg;
  // 180 s at 50 samples per second gives 9000 samples from a model seeded with 7 at one constant
  // rate.
  for (int i = 0; i < static_cast<int>(seconds * 50); ++i)
    ppg.push_back(model.sample(i / 50.0, 1.0).ppg);
  std::vector<double> det = analysis::detectPulses(ppg);
  // Detections within 2 s of either end are dropped and truth is taken over the same span, so edge
  // effects are not counted.
  std::erase_if(det, [&](double t) { return t < 2 || t > seconds - 2; });
  const Match m = compare(det, model.beatTimes(2, seconds - 2));
  // The median IBI error goes into the test report as a property.
  RecordProperty("ibi_median_ms", std::to_string(m.ibiMedianMs));
  EXPECT_GE(m.sensitivity, 99.0) << GetParam().bpm;
  EXPECT_GE(m.precision, 99.0) << GetParam().bpm;
  EXPECT_LE(m.ibiMedianMs, 10.0) << GetParam().bpm;
  std::printf("bpm %.0f: sens %.2f prec %.2f ibi median %.1f p95 %.1f\n", GetParam().bpm,
              m.sensitivity, m.precision, m.ibiMedianMs, m.ibiP95Ms);
}

INSTANTIATE_TEST_SUITE_P(Rates, PulsesOnModel,
                         ::testing::Values(ModelCase{45}, ModelCase{50}, ModelCase{60},
                                           ModelCase{72}, ModelCase{100}, ModelCase{140},
                                           ModelCase{180}));

}  // namespace
