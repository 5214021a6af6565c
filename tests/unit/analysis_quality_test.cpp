// Beat classification and correction on interval series with one known fault each, and the
// quality flags from motion and unusable stretches.

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "analysis/beat_quality.h"

namespace {

using analysis::Beat;
using analysis::BeatQuality;

// Beat times of 120 intervals around 0.8 s with mild variability, then one fault at beat 60.
std::vector<double> regularBeats() {
  std::vector<double> t{0.0};
  for (int k = 0; k < 120; ++k) t.push_back(t.back() + 0.8 + 0.02 * std::sin(k * 0.9));
  return t;
}

struct FaultCase {
  const char* name;
  void (*fault)(std::vector<double>&);
  int beatsAfter;         // number of beats in the chain after correction
  int corrected;          // beats marked corrected
  double maxIntervalDev;  // largest deviation of a chain interval from 0.8 s afterwards
};

class Correction : public ::testing::TestWithParam<FaultCase> {};

TEST_P(Correction, FindsAndMendsTheFault) {
  std::vector<double> t = regularBeats();
  GetParam().fault(t);
  const std::vector<Beat> beats = analysis::correctBeats(t);
  int chain = 0, corrected = 0;
  double previous = -1, worst = 0;
  for (const Beat& b : beats) {
    corrected += b.quality == BeatQuality::corrected ? 1 : 0;
    EXPECT_NE(b.quality, BeatQuality::artefact) << GetParam().name << " at " << b.time;
    if (b.removed) continue;
    ++chain;
    if (previous >= 0) worst = std::max(worst, std::fabs(b.time - previous - 0.8));
    previous = b.time;
  }
  EXPECT_EQ(chain, GetParam().beatsAfter) << GetParam().name;
  EXPECT_EQ(corrected, GetParam().corrected) << GetParam().name;
  EXPECT_LT(worst, GetParam().maxIntervalDev) << GetParam().name;
}

INSTANTIATE_TEST_SUITE_P(
    Faults, Correction,
    ::testing::Values(
        FaultCase{"none", [](std::vector<double>&) {}, 121, 0, 0.03},
        // A premature beat 0.3 s early with a compensating pause.
        FaultCase{"ectopic", [](std::vector<double>& t) { t[60] -= 0.3; }, 121, 1, 0.05},
        // A beat the detector did not see.
        FaultCase{"missed", [](std::vector<double>& t) { t.erase(t.begin() + 60); }, 121, 1, 0.05},
        // A second detection inside one beat.
        FaultCase{"extra", [](std::vector<double>& t) { t.insert(t.begin() + 61, t[60] + 0.35); },
                  121, 1, 0.03}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(Classification, ShortSeriesAreLeftAlone) {
  const std::vector<double> rr{0.8, 0.3, 1.3};
  for (auto c : analysis::classifyIntervals(rr)) EXPECT_EQ(c, analysis::BeatClass::normal);
}

TEST(Flags, MotionUnusableAndImplausibleIntervals) {
  std::vector<Beat> beats;
  for (double t : {0.5, 1.3, 2.1, 2.9, 3.7, 4.5, 7.5, 8.3}) beats.push_back({t});
  const std::vector<double> motion{0, 0, 6.0, 0, 0, 0, 0, 0, 0};  // second [2, 3) moves
  const std::vector<analysis::TimeSpan> unusable{{3.5, 4.0}};
  analysis::flagBeats(beats, motion, unusable);
  const std::vector<BeatQuality> expected{BeatQuality::ok,
                                          BeatQuality::ok,
                                          BeatQuality::motion,
                                          BeatQuality::motion,
                                          BeatQuality::artefact,
                                          BeatQuality::ok,
                                          BeatQuality::artefact /* 3 s after the previous beat */,
                                          BeatQuality::ok};
  for (std::size_t i = 0; i < beats.size(); ++i)
    EXPECT_EQ(beats[i].quality, expected[i]) << "beat at " << beats[i].time;
}

}  // namespace
