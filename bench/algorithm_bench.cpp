// The signal processing at the sizes a measurement run uses, and all of its work for one
// second of a run. Run: senvix_bench --benchmark_repetitions=5
// --benchmark_report_aggregates_only=true

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <numbers>
#include <random>
#include <string>
#include <vector>

#include "algorithm/detrendPolynomial.h"
#include "algorithm/estimateDtw.h"
#include "algorithm/hrvCalculator.h"
#include "algorithm/movingAverage.h"
#include "algorithm/peakFind.h"

namespace {

constexpr double kPi = std::numbers::pi;

// Two seconds of raw-looking PPG at 50 samples per second: a 72 bpm pulse with its second
// harmonic, a slow drift on a large offset, and noise.
std::vector<double> ppgWindow(unsigned seed = 1) {
  std::mt19937_64 rng(seed);
  std::normal_distribution<double> noise(0.0, 15.0);
  std::vector<double> w;
  for (int j = 0; j < 100; ++j) {
    const double t = j / 50.0;
    w.push_back(120000 + 900 * t + 400 * std::sin(2 * kPi * 1.2 * t) +
                150 * std::sin(4 * kPi * 1.2 * t + 0.7) + noise(rng));
  }
  return w;
}

// Beat intervals around 0.8 s with some variability.
std::vector<double> intervals(int n) {
  std::mt19937_64 rng(2);
  std::normal_distribution<double> noise(0.0, 0.03);
  std::vector<double> rr;
  for (int i = 0; i < n; ++i) rr.push_back(0.8 + 0.04 * std::sin(i * 0.6) + noise(rng));
  return rr;
}

std::vector<double> normalize(const std::vector<double>& v) {
  const auto [lo, hi] = std::minmax_element(v.begin(), v.end());
  const double min = *lo;
  const double max = *hi;
  std::vector<double> out;
  out.reserve(v.size());
  for (double x : v) out.push_back((x - min) / (max - min) * 2 - 1);
  return out;
}

double peakThreshold(const std::vector<double>& d) {
  double sum = 0.0;
  for (double v : d) sum += v;
  const double mean = sum / d.size();
  double sq = 0.0;
  for (double v : d) sq += (v - mean) * (v - mean);
  return mean + 0.5 * std::sqrt(sq / d.size());
}

struct QuietDiagnostics {
  QuietDiagnostics() {
    RealTimeHRVCalculator::setDiagnosticSink([](const std::string&) {});
  }
} quietDiagnostics;

void BM_MovingAverage50(benchmark::State& state) {
  const std::vector<double> x = normalize(ppgWindow());
  MovingAverageFilter f(8);
  for (auto _ : state) {
    for (int i = 0; i < 50; ++i) benchmark::DoNotOptimize(f.filter(x[i]));
  }
}
BENCHMARK(BM_MovingAverage50);

void BM_WeightedMovingAverage50(benchmark::State& state) {
  const std::vector<double> x = normalize(ppgWindow());
  WeightedMovingAverageFilter f;
  f.updateWindowSize(8);
  for (auto _ : state) {
    for (int i = 0; i < 50; ++i) benchmark::DoNotOptimize(f.filter(x[i]));
  }
}
BENCHMARK(BM_WeightedMovingAverage50);

void BM_Detrend100(benchmark::State& state) {
  const std::vector<double> w = ppgWindow();
  const int degree = static_cast<int>(state.range(0));
  for (auto _ : state) {
    PolynomialDetrendProcessor p(w, 100, degree);
    benchmark::DoNotOptimize(p.process().data());
  }
}
BENCHMARK(BM_Detrend100)->Arg(2)->Arg(5)->Arg(7)->Arg(25);

void BM_DtwEstimate100(benchmark::State& state) {
  const std::vector<double> d = PolynomialDetrendProcessor(ppgWindow(), 100, 7).process();
  for (auto _ : state) benchmark::DoNotOptimize(estimateBpmByDTW(d));
}
BENCHMARK(BM_DtwEstimate100);

void BM_FindPeaks100(benchmark::State& state) {
  const std::vector<double> d = PolynomialDetrendProcessor(ppgWindow(), 100, 2).process();
  const double threshold = peakThreshold(d);
  for (auto _ : state) benchmark::DoNotOptimize(PeakDetector::findPeaks(d, threshold).size());
}
BENCHMARK(BM_FindPeaks100);

// One addInterval that leaves `range` intervals in the buffer. The calculator is copied
// from a prepared one each time (a copy of at most 300 doubles) so the size stays fixed.
void BM_HrvAddInterval(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  const std::vector<double> rr = intervals(n);
  RealTimeHRVCalculator prepared;
  for (int i = 0; i + 1 < n; ++i) prepared.addInterval(rr[i]);
  for (auto _ : state) {
    RealTimeHRVCalculator calc = prepared;
    benchmark::DoNotOptimize(calc.addInterval(rr.back()).totalPower);
  }
}
BENCHMARK(BM_HrvAddInterval)->Arg(30)->Arg(299)->Arg(300);

// Everything the signal processing does in one second of a run: the acquisition loop's
// degree-7 detrend, normalisation, DTW estimate and 150 filter steps; the analysis loop's
// two detrends and two peak searches; one HRV update with a full buffer.
void BM_OneSecondOfRun(benchmark::State& state) {
  const std::vector<double> window = ppgWindow();
  const std::vector<double> rr = intervals(300);
  RealTimeHRVCalculator hrv;
  for (double v : rr) hrv.addInterval(v);
  WeightedMovingAverageFilter wma;
  MovingAverageFilter ma(5);
  MovingAverageFilter finalMa(3);
  wma.updateWindowSize(6);
  std::size_t next = 0;
  for (auto _ : state) {
    const std::vector<double> detrended = PolynomialDetrendProcessor(window, 100, 7).process();
    const std::vector<double> normalized = normalize(detrended);
    benchmark::DoNotOptimize(estimateBpmByDTW(detrended));
    for (int i = 0; i < 50; ++i) {
      benchmark::DoNotOptimize(finalMa.filter(ma.filter(wma.filter(normalized[i]))));
    }
    for (int degree : {2, 7}) {
      const std::vector<double> d = PolynomialDetrendProcessor(window, 100, degree).process();
      benchmark::DoNotOptimize(PeakDetector::findPeaks(d, peakThreshold(d)).size());
    }
    benchmark::DoNotOptimize(hrv.addInterval(rr[next++ % rr.size()]).totalPower);
  }
}
BENCHMARK(BM_OneSecondOfRun);

}  // namespace
