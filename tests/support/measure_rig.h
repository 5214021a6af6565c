#pragma once
// A measurement run on the virtual clock: a registry with the sensor link controller, a
// source that fills its sample queues at a chosen rate, a temporary recording folder and
// every command the run sends, with its time.

#include <QDateTime>
#include <QList>
#include <QPair>
#include <QStringList>
#include <QTemporaryDir>

#include <functional>
#include <memory>

#include "core/controller_registry.h"
#include "core/virtual_scheduler.h"
#include "measurement/measure_screen_state.h"

class BleController;
class ExpInfoViewModel;

namespace testsupport {

struct SensorSample {
  double ppg = 0;
  Triple acc{}, gyro{}, mag{};
};
// The sensor's reading at `seconds` since the feed started.
using SignalAt = std::function<SensorSample(double seconds)>;

// A resting pulse: 1000 counts of swing on 30000 at `bpm`, still IMU with gravity on z.
SignalAt restingPulse(double bpm = 72);

class MeasureRig {
 public:
  // Without `withState` the screen state is made later by makeState(), after the test has
  // registered what it should find (a signed-in user).
  explicit MeasureRig(QDateTime startTime = QDateTime(QDate(2024, 3, 5), QTime(14, 25, 1)),
                      bool withState = true);
  void makeState();
  ~MeasureRig();

  // Pushes `perSecond` frames a second into the sensor queues from now on.
  void feed(int perSecond, SignalAt signal);
  void stopFeed();
  // Runs the start sequence to its end (150 ms of waits).
  void start();
  // Runs the stop sequence to its end.
  void stop(bool catalogue = false);
  void advance(double seconds);
  // Lines of a file, without their line feeds.
  static QStringList lines(const QString& path);

  VirtualScheduler scheduler;
  ControllerRegistry registry;
  BleController* ble = nullptr;
  ExpInfoViewModel* exp = nullptr;
  QTemporaryDir folder;
  std::unique_ptr<MeasureScreenState> state;
  // (elapsed ms, command text) of every command sent.
  QList<QPair<qint64, QString>> commands;

 private:
  Scheduler::Handle feedTimer_ = 0;
};

}  // namespace testsupport
