// senvix_beat_accuracy: records whole runs on the virtual clock with the simulated sensor
// (the same run as `senvix_ppg record --fast`), analyses each raw file beat by beat as
// `senvix_ppg beats` does, and compares the beats with the sensor's true beat times.
//
//   senvix_beat_accuracy [--duration SECONDS] [--seed N] [--only NAME] [--signal counts|column]
//
// --signal column removes each run's counts file first, so the raw file's PPG column is
// analysed (the conditioned column moved back by its lag when the filter was on).
// A detected beat matches a true one within 50 ms (one to one, nearest first). IBI errors
// are taken over neighbouring detected beats that match neighbouring true beats; the HR
// error is the median absolute difference of the beat-to-beat rates (60000 / IBI).

#include <QCoreApplication>
#include <QFile>
#include <QTemporaryDir>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <memory>

#include "algorithm/hrvCalculator.h"
#include "analysis/beat_analysis.h"
#include "bluetooth/ble_controller.h"
#include "bluetooth/simulated_sensor.h"
#include "core/controller_registry.h"
#include "core/diag.h"
#include "core/virtual_scheduler.h"
#include "measurement/headless_run.h"
#include "measurement/measure_screen_state.h"

namespace {

struct Scenario {
  QString name;
  std::vector<HrPoint> schedule;
};

struct Row {
  bool ok = false;
  int truth = 0, detected = 0, matched = 0, motionBeats = 0;
  double sensitivity = 0, precision = 0, ibiMedian = 0, ibiP95 = 0, hrMedian = 0;
  double offsetMs = 0;  // recording time minus sensor time
};

double percentile(std::vector<double> v, double q) {
  if (v.empty()) return std::nan("");
  std::sort(v.begin(), v.end());
  return v[static_cast<std::size_t>(std::min<double>(v.size() - 1, std::floor(q * v.size())))];
}

Row measure(const Scenario& sc, const std::vector<MotionEpisode>& motion, bool filter,
            double duration, std::uint64_t seed, bool columnOnly) {
  VirtualScheduler clock;
  ClockDriver driver(clock, &clock);
  SimulatedSensorConfig config;
  config.seed = seed;
  config.physiology.hrSchedule = sc.schedule;
  config.physiology.motion = motion;
  SimulatedSensor sensor(clock, config);
  QTemporaryDir folder;
  Row row;
  QString rawPath;
  double origin = 0;
  {
    ControllerRegistry registry;
    BleController* ble = registry.put(std::make_unique<BleController>(&sensor));
    if (!connectSensor(*ble, sensor.device(), driver)) return row;
    MeasureScreenState state(clock, registry);
    state.setRecordFolderOverride(folder.path());
    state.setIsFilterOn(filter);
    state.startSequence();
    driver.runUntil([&] { return state.isRunActive(); }, 5000);
    origin = sensor.modelTimeSeconds();  // raw time 0
    driver.runFor(static_cast<std::int64_t>(duration * 1000));
    state.stopSequence(false);
    driver.runUntil([&] { return !state.isRunActive(); }, 5000);
    closeSensorLink(*ble, driver);
    rawPath = state.rawFilePath();
  }
  if (columnOnly) {
    // As a recording made before the counts file existed.
    QString counts = rawPath;
    QFile::remove(counts.replace("_raw_", "_counts_"));
  }
  analysis::RecordingSignal signal;
  QString error;
  if (!analysis::loadRecordingSignal(rawPath, &signal, &error)) {
    std::fprintf(stderr, "%s\n", qPrintable(error));
    return row;
  }
  const std::vector<analysis::RecordedBeat> beats = analysis::analyseBeats(signal);

  // Judged span: after the run's two blank seconds and the detector's settling, and before
  // the end that conditioned PPG does not reach.
  const double from = 4.0, to = duration - 2.0;
  std::vector<double> truth;
  for (double b : sensor.beatTimes(origin + from, origin + to)) truth.push_back(b - origin);
  std::vector<double> det;
  for (const auto& b : beats) {
    if (b.beat.removed || b.beat.time < from || b.beat.time >= to) continue;
    det.push_back(b.beat.time);
    if (b.beat.quality == analysis::BeatQuality::motion) ++row.motionBeats;
  }
  // The recording's time zero and the sensor's clock differ by a constant (the first
  // frames of the run): take it out as the median offset to the nearest true beat, so the
  // 50 ms window judges the detector and not the clocks.
  {
    std::vector<double> offsets;
    std::size_t k = 0;
    for (double d : det) {
      while (k + 1 < truth.size() && truth[k + 1] <= d) ++k;
      double best = d - truth[k];
      if (k + 1 < truth.size() && std::fabs(truth[k + 1] - d) < std::fabs(best))
        best = d - truth[k + 1];
      if (std::fabs(best) < 0.2) offsets.push_back(best);
    }
    row.offsetMs = percentile(offsets, 0.5) * 1000.0;
    if (!offsets.empty()) {
      for (double& d : det) d -= row.offsetMs / 1000.0;
    }
  }
  // Match: each detection to its nearest true beat within 50 ms, one to one.
  std::vector<int> matchOf(det.size(), -1);
  std::vector<bool> taken(truth.size(), false);
  std::size_t j = 0;
  for (std::size_t i = 0; i < det.size(); ++i) {
    while (j + 1 < truth.size() && truth[j + 1] <= det[i]) ++j;
    int best = -1;
    double bestD = 0.05;
    for (std::size_t k = (j > 0 ? j - 1 : 0); k < std::min(truth.size(), j + 2); ++k) {
      const double d = std::fabs(truth[k] - det[i]);
      if (!taken[k] && d <= bestD) {
        best = static_cast<int>(k);
        bestD = d;
      }
    }
    if (best >= 0) {
      taken[static_cast<std::size_t>(best)] = true;
      matchOf[i] = best;
      ++row.matched;
    }
  }
  std::vector<double> ibiErr, hrErr;
  for (std::size_t i = 1; i < det.size(); ++i) {
    if (matchOf[i] < 0 || matchOf[i - 1] < 0 || matchOf[i] != matchOf[i - 1] + 1) continue;
    const double d = det[i] - det[i - 1];
    const double t = truth[static_cast<std::size_t>(matchOf[i])] -
                     truth[static_cast<std::size_t>(matchOf[i - 1])];
    ibiErr.push_back(std::fabs(d - t) * 1000.0);
    hrErr.push_back(std::fabs(60.0 / d - 60.0 / t));
  }
  row.truth = static_cast<int>(truth.size());
  row.detected = static_cast<int>(det.size());
  row.sensitivity = truth.empty() ? 0 : 100.0 * row.matched / row.truth;
  row.precision = det.empty() ? 0 : 100.0 * row.matched / row.detected;
  row.ibiMedian = percentile(ibiErr, 0.5);
  row.ibiP95 = percentile(ibiErr, 0.95);
  row.hrMedian = percentile(hrErr, 0.5);
  row.ok = true;
  return row;
}

QString fixed(double v, int n) {
  return QString::number(v, 'f', n);
}

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  double duration = 300;
  std::uint64_t seed = 1;
  QString only, signal = "counts";
  const QStringList args = app.arguments().mid(1);
  for (int i = 0; i + 1 < args.size(); i += 2) {
    if (args[i] == "--duration") duration = args[i + 1].toDouble();
    if (args[i] == "--seed") seed = args[i + 1].toULongLong();
    if (args[i] == "--only") only = args[i + 1];
    if (args[i] == "--signal") signal = args[i + 1];
  }
  if (args.size() % 2 != 0 || duration < 60 || (signal != "counts" && signal != "column")) {
    std::fprintf(stderr,
                 "usage: senvix_beat_accuracy [--duration S>=60] [--seed N] [--only NAME] "
                 "[--signal counts|column]\n");
    return 2;
  }
  setDiagSink([](const QString&) {});
  RealTimeHRVCalculator::setDiagnosticSink([](const std::string&) {});

  const double half = duration / 2;
  std::vector<Scenario> scenarios;
  for (int bpm : {45, 50, 60, 72, 100, 140, 180})
    scenarios.push_back({QString::number(bpm), {{0, double(bpm)}}});
  scenarios.push_back({"step 60->120", {{0, 60}, {half, 60}, {half, 120}}});
  scenarios.push_back({"ramp 60->150", {{0, 60}, {duration, 150}}});
  // Three half-minute episodes of brisk arm movement.
  const std::vector<MotionEpisode> motion = {{0.2 * duration, 0.2 * duration + 30, 1.0},
                                             {0.5 * duration, 0.5 * duration + 30, 1.0},
                                             {0.8 * duration, 0.8 * duration + 30, 1.0}};

  std::printf("Runs of %s s, seed %llu, signal: %s; beats judged from 4 s to the last 2 s\n\n",
              qPrintable(fixed(duration, 0)), static_cast<unsigned long long>(seed),
              signal == "counts" ? "the counts file" : "the raw file's PPG column");
  std::printf(
      "| heart rate (bpm) | motion | filter | true beats | sensitivity (%%) | precision (%%) | "
      "IBI error median (ms) | IBI error p95 (ms) | HR error median (bpm) | beats flagged "
      "motion | clock offset (ms) |\n|---|---|---|---|---|---|---|---|---|---|---|\n");
  for (const Scenario& sc : scenarios) {
    if (!only.isEmpty() && sc.name != only) continue;
    for (bool withMotion : {false, true}) {
      for (bool filter : {true, false}) {
        const Row r = measure(sc, withMotion ? motion : std::vector<MotionEpisode>{}, filter,
                              duration, seed, signal == "column");
        std::printf("| %s | %s | %s | %d | %s | %s | %s | %s | %s | %d | %s |\n",
                    qPrintable(sc.name), withMotion ? "3 x 30 s" : "none", filter ? "on" : "off",
                    r.truth, qPrintable(fixed(r.sensitivity, 2)), qPrintable(fixed(r.precision, 2)),
                    qPrintable(fixed(r.ibiMedian, 1)), qPrintable(fixed(r.ibiP95, 1)),
                    qPrintable(fixed(r.hrMedian, 2)), r.motionBeats,
                    qPrintable(fixed(r.offsetMs, 0)));
        std::fflush(stdout);
      }
    }
  }
  return 0;
}
