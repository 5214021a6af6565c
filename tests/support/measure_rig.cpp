/*
 * Drives the measurement screen state on the virtual clock. The constructor points SENVIX_DATA_DIR
 * at a temporary folder and registers the sensor controller and the experiment view model. feed()
 * schedules a repeating timer that pushes synthetic samples into the controller's queues. start()
 * and stop() run a sequence and then advance the clock 150 ms so its waits finish. Every command
 * the state emits is recorded with its elapsed virtual milliseconds, and the destructor removes
 * the state before the feed and the clock.
 */
#include "support/measure_rig.h"

#include <QFile>

#include <cmath>
#include <numbers>

#include "bluetooth/ble_controller.h"
#include "service/database_helper.h"
#include "viewModel/exp_info_viewmodel.h"

namespace testsupport {

SignalAt restingPulse(double bpm) {
  return [bpm](double t) {
    SensorSample s;
    // At 72 bpm the sine makes 1.2 cycles a second, so a 50-per-second feed gives about 42 samples
    // per beat.
    s.ppg = 30000 + 1000 * std::sin(2 * std::numbers::pi * bpm / 60 * t);
    s.acc = {0.01, -0.02, 9.81};
    s.gyro = {0.5, -0.5, 0.25};
    s.mag = {-30, 12.5, 40};
    return s;
  };
}

MeasureRig::MeasureRig(QDateTime startTime, bool withState) : scheduler(std::move(startTime)) {
  // The catalogue of these runs lives and dies with the test.
  qputenv("SENVIX_DATA_DIR", folder.path().toUtf8());
  // Closed here and again in the destructor, so this rig's database work is not mixed with a
  // connection from another run.
  DatabaseHelper::closeConnection();
  ble = registry.put(std::make_unique<BleController>());
  exp = registry.put(std::make_unique<ExpInfoViewModel>());
  if (withState) makeState();
}

void MeasureRig::makeState() {
  state = std::make_unique<MeasureScreenState>(scheduler, registry);
  state->setRecordFolderOverride(folder.path());
  QObject::connect(state.get(), &MeasureScreenState::sensorCommand, [this](const QString& text) {
    commands.append({scheduler.elapsedMs(), text});
  });
}

MeasureRig::~MeasureRig() {
  state.reset();
  // A sequence a test left waiting ends (it finds the state gone) before the clock goes.
  stopFeed();
  scheduler.advance(std::chrono::seconds(1));
  registry.clear();
  DatabaseHelper::closeConnection();
  qunsetenv("SENVIX_DATA_DIR");
}

void MeasureRig::feed(int perSecond, SignalAt signal) {
  stopFeed();
  const std::int64_t origin = scheduler.elapsedMs();
  // The period comes from integer division: 50 a second gives 20 ms, while 64 a second gives 15
  // ms, which is about 66.7 frames. perSecond must be positive.
  feedTimer_ = scheduler.every(std::chrono::milliseconds(1000 / perSecond), [=, this] {
    // t counts from the moment feed() was called, not from the clock's start, so every signal
    // begins at phase zero.
    const double t = static_cast<double>(scheduler.elapsedMs() - origin) / 1000.0;
    const SensorSample s = signal(t);
    ble->ppgQueue.push_back(s.ppg);
    ble->accQueue.push_back(s.acc);
    ble->gyroQueue.push_back(s.gyro);
    ble->magQueue.push_back(s.mag);
  });
}

void MeasureRig::stopFeed() {
  scheduler.cancel(feedTimer_);
  feedTimer_ = 0;
}

void MeasureRig::start() {
  state->startSequence();
  scheduler.advance(std::chrono::milliseconds(150));
}

void MeasureRig::stop(bool catalogue) {
  state->stopSequence(catalogue);
  scheduler.advance(std::chrono::milliseconds(150));
}

void MeasureRig::advance(double seconds) {
  scheduler.advance(std::chrono::milliseconds(std::llround(seconds * 1000)));
}

QStringList MeasureRig::lines(const QString& path) {
  QFile f(path);
  if (!f.open(QIODevice::ReadOnly)) return {};
  QStringList out = QString::fromUtf8(f.readAll()).split('\n');
  // split leaves one empty last entry after a final line feed, and it is dropped here. So "a\nb\n"
  // gives two lines, and an empty or unreadable file gives an empty list.
  if (!out.isEmpty() && out.last().isEmpty()) out.removeLast();
  return out;
}

}  // namespace testsupport
