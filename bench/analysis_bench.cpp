// Offline beat analysis over one hour of PPG (50 samples a second from the simulated
// sensor's model): the pulse detector, the beat correction and the standard HRV.

#include <benchmark/benchmark.h>

#include <vector>

#include "analysis/beat_quality.h"
#include "analysis/pulse_detector.h"
#include "analysis/standard_hrv.h"
#include "bluetooth/ppg_model.h"

namespace {

// One hour at 50 samples per second is 3600 × 50 = 180000 samples.
constexpr int kHourSamples = 3600 * 50;

const std::vector<double>& hourOfPpg() {
  // The hour is built once, on first use, and shared by every benchmark; each one touches it
  // before its timed loop, so generating it is never measured.
  static const std::vector<double> ppg = [] {
    PhysiologyParams params;
    // The schedule and the model seed 5 are fixed, so every run measures the same signal.
    params.hrSchedule = {{0, 60}, {1800, 90}, {3600, 70}};
    PpgModel model(5, params);
    std::vector<double> v;
    v.reserve(kHourSamples);
    // Each sample asks the model at time i/50 seconds and keeps only its ppg field.
    for (int i = 0; i < kHourSamples; ++i) v.push_back(model.sample(i / 50.0, 1.0).ppg);
    return v;
  }();
  return ppg;
}

std::vector<analysis::NnInterval> intervalsOf(const std::vector<analysis::Beat>& beats) {
  std::vector<analysis::NnInterval> nn;
  const analysis::Beat* prev = nullptr;
  for (const analysis::Beat& b : beats) {
    // Removed beats are skipped without breaking the chain. The next kept beat pairs with the last
    // kept one: kept beats at 1.0 s and 1.8 s, with a removed beat between them, give an interval
    // of 800 ms.
    if (b.removed) continue;
    // The first kept beat has no predecessor, so it yields no interval.
    if (prev != nullptr) nn.push_back({b.time, (b.time - prev->time) * 1000.0, true, 0});
    prev = &b;
  }
  return nn;
}

void BM_DetectPulsesOneHour(benchmark::State& state) {
  const auto& ppg = hourOfPpg();
  for (auto _ : state) benchmark::DoNotOptimize(analysis::detectPulses(ppg));
}
BENCHMARK(BM_DetectPulsesOneHour)->Unit(benchmark::kMillisecond);

void BM_CorrectBeatsOneHour(benchmark::State& state) {
  // Detection runs once, outside the loop, so only the correction is timed.
  const auto peaks = analysis::detectPulses(hourOfPpg());
  for (auto _ : state) benchmark::DoNotOptimize(analysis::correctBeats(peaks));
}
BENCHMARK(BM_CorrectBeatsOneHour)->Unit(benchmark::kMillisecond);

void BM_StandardHrvOneHour(benchmark::State& state) {
  const auto nn = intervalsOf(analysis::correctBeats(analysis::detectPulses(hourOfPpg())));
  for (auto _ : state) benchmark::DoNotOptimize(analysis::standardHrv(nn));
}
BENCHMARK(BM_StandardHrvOneHour)->Unit(benchmark::kMillisecond);

// Everything from samples to metrics, as `hrv --recording` does after reading the file.
void BM_AnalyseOneHour(benchmark::State& state) {
  const auto& ppg = hourOfPpg();
  for (auto _ : state) {
    auto beats = analysis::correctBeats(analysis::detectPulses(ppg));
    // Flagging is part of the timed work here and is given empty second and third arguments.
    analysis::flagBeats(beats, {}, {});
    benchmark::DoNotOptimize(analysis::standardHrv(intervalsOf(beats)));
  }
}
BENCHMARK(BM_AnalyseOneHour)->Unit(benchmark::kMillisecond);

}  // namespace
