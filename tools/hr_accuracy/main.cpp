// senvix_hr_accuracy: runs whole measurements on the virtual clock with the simulated sensor
// and compares the heart rate of each run's HR file with the sensor's ground truth.
//
//   senvix_hr_accuracy [--duration SECONDS] [--seed N] [--warmup SECONDS]
//
// For every HR row after the warm-up, the truth is taken at the model time of the row's data:
// the rate the sensor was set to, and the rate of the beat interval holding that moment.

#include <QCoreApplication>
#include <QTemporaryDir>

#include <cmath>
#include <cstdio>
#include <memory>

#include "algorithm/hrvCalculator.h"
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
  std::vector<MotionEpisode> motion;
};

struct Result {
  int rows = 0;
  double maeSet = 0;         // against the set rate
  double maeBeat = 0;        // against the beat-interval rate
  double maxError = 0;       // against the set rate
  int zeroRows = 0;          // rows after the warm-up without a heart rate
  double maeLastMinute = 0;  // against the set rate, the run's last 60 s
  int lastMinuteRows = 0;
};

Result measure(const Scenario& sc, double duration, std::uint64_t seed, double warmup) {
  VirtualScheduler clock;
  ClockDriver driver(clock, &clock);
  SimulatedSensorConfig config;
  config.seed = seed;
  config.physiology.hrSchedule = sc.schedule;
  config.physiology.motion = sc.motion;
  SimulatedSensor sensor(clock, config);
  QTemporaryDir folder;
  Result r;
  {
    ControllerRegistry registry;
    BleController* ble = registry.put(std::make_unique<BleController>(&sensor));
    if (!connectSensor(*ble, sensor.device(), driver)) return r;
    MeasureScreenState state(clock, registry);
    state.setRecordFolderOverride(folder.path());
    state.startSequence();
    driver.runUntil([&] { return state.isRunActive(); }, 5000);
    // Raw time 0 is the sensor's model time when the loops started.
    const double origin = sensor.modelTimeSeconds();
    driver.runFor(static_cast<std::int64_t>(duration * 1000));
    state.stopSequence(false);
    driver.runUntil([&] { return !state.isRunActive(); }, 5000);
    closeSensorLink(*ble, driver);

    QFile hr(state.hrFilePath());
    if (!hr.open(QIODevice::ReadOnly)) return r;
    const QStringList lines = QString::fromUtf8(hr.readAll()).split('\n', Qt::SkipEmptyParts);
    for (qsizetype i = 2; i < lines.size(); ++i) {
      const double t = lines[i].section(',', 0, 0).toDouble();
      const double bpm = lines[i].section(',', 1, 1).toDouble();
      if (t < warmup) continue;
      const double model = origin + t;
      const double set = sensor.model().scheduledHeartRateAt(model);
      const double beat = sensor.heartRateAt(model);
      ++r.rows;
      if (bpm == 0) ++r.zeroRows;
      r.maeSet += std::fabs(bpm - set);
      r.maeBeat += std::fabs(bpm - beat);
      r.maxError = std::max(r.maxError, std::fabs(bpm - set));
      if (t >= duration - 60) {
        r.maeLastMinute += std::fabs(bpm - set);
        ++r.lastMinuteRows;
      }
    }
  }
  if (r.rows > 0) {
    r.maeSet /= r.rows;
    r.maeBeat /= r.rows;
  }
  if (r.lastMinuteRows > 0) r.maeLastMinute /= r.lastMinuteRows;
  return r;
}

QString fixed(double v, int n) {
  return QString::number(v, 'f', n);
}

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  double duration = 300, warmup = 10;
  std::uint64_t seed = 1;
  const QStringList args = app.arguments().mid(1);
  for (int i = 0; i + 1 < args.size(); i += 2) {
    if (args[i] == "--duration") duration = args[i + 1].toDouble();
    if (args[i] == "--seed") seed = args[i + 1].toULongLong();
    if (args[i] == "--warmup") warmup = args[i + 1].toDouble();
  }
  if (args.size() % 2 != 0 || duration <= warmup) {
    std::fprintf(stderr, "usage: senvix_hr_accuracy [--duration S] [--seed N] [--warmup S]\n");
    return 2;
  }
  setDiagSink([](const QString&) {});
  RealTimeHRVCalculator::setDiagnosticSink([](const std::string&) {});

  const double half = duration / 2;
  const std::vector<Scenario> scenarios = {
      {"constant 50", {{0, 50}}, {}},
      {"constant 72", {{0, 72}}, {}},
      {"constant 100", {{0, 100}}, {}},
      {"constant 140", {{0, 140}}, {}},
      {"constant 180", {{0, 180}}, {}},
      {"step 70->120 at " + fixed(half, 0) + " s", {{0, 70}, {half, 70}, {half, 120}}, {}},
      {"72 with motion 60-90, 150-180, 240-270 s",
       {{0, 72}},
       {{60, 90, 1.0}, {150, 180, 1.0}, {240, 270, 1.0}}},
  };
  std::printf("Runs of %s s, seed %llu, rows from %s s on\n\n", qPrintable(fixed(duration, 0)),
              static_cast<unsigned long long>(seed), qPrintable(fixed(warmup, 0)));
  std::printf(
      "| scenario | rows | MAE vs set rate (bpm) | MAE vs beat rate (bpm) | max error "
      "(bpm) | MAE last 60 s (bpm) | rows at 0 |\n|---|---|---|---|---|---|---|\n");
  for (const Scenario& sc : scenarios) {
    const Result r = measure(sc, duration, seed, warmup);
    std::printf("| %s | %d | %s | %s | %s | %s | %d |\n", qPrintable(sc.name), r.rows,
                qPrintable(fixed(r.maeSet, 2)), qPrintable(fixed(r.maeBeat, 2)),
                qPrintable(fixed(r.maxError, 1)), qPrintable(fixed(r.maeLastMinute, 2)),
                r.zeroRows);
    std::fflush(stdout);
  }
  return 0;
}
