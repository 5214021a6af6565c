#pragma once
// A complete software sensor, "Senvix-PPG-SIM": streams data frames from the physiological
// model while PPG is enabled, battery frames every few seconds while subscribed, and can fail
// on request. Driven by the Scheduler, so it runs in virtual time; seeded and deterministic.

#include <QString>

#include <deque>
#include <optional>
#include <vector>

#include "bluetooth/ppg_model.h"
#include "bluetooth/software_sensor.h"

struct SimulatedSensorConfig {
  std::uint64_t seed = 1;
  PhysiologyParams physiology;  // heart-rate schedule, motion episodes, signal levels
  double frameRate = 50.0;      // data frames per second
  // Slow wander of the frame rate: frameRate ± rateDrift over rateDriftPeriodSeconds.
  double rateDrift = 0.0;
  double rateDriftPeriodSeconds = 60.0;
  double batteryPeriodSeconds = 5.0;
  double batteryStartPercent = 95.0;
  double batteryDrainPercentPerHour = 6.0;

  // Faults, in model seconds (seconds since the sensor was created).
  std::optional<double> stopStreamingAt;   // data frames end; the link stays up
  std::optional<double> dropConnectionAt;  // the link is lost
  // From then on the dropped sensor can be reached again; absent: it stays away.
  std::optional<double> dropReturnAt;
  int failConnectAttempts = 0;  // the first N connection attempts fail

  QString name = QStringLiteral("Senvix-PPG-SIM");
  QString deviceId = QStringLiteral("SIM-0001");
  double connectDelaySeconds = 0.4;
  // Keep the newest N samples sent (model values and frame contents) for inspection.
  std::size_t historyLimit = 0;
};

// "T:BPM,T:BPM,..." in seconds: ramps between points, a repeated time makes a step
// ("0:60,120:60,120:90"). False with `error` set on bad text.
bool parseHrSchedule(const QString& text, std::vector<HrPoint>* schedule, QString* error);
// "T-T,T-T@INTENSITY,..." in seconds.
bool parseMotionEpisodes(const QString& text, std::vector<MotionEpisode>* episodes, QString* error);

class SimulatedSensor final : public SoftwareSensor {
  Q_OBJECT
 public:
  struct SentSample {
    double seconds = 0;     // model time of the sample
    ModelSample model;      // before rounding
    std::uint16_t ppg = 0;  // the count put in the frame
    QByteArray frame;
  };

  explicit SimulatedSensor(Scheduler& scheduler, SimulatedSensorConfig config = {},
                           QObject* parent = nullptr);
  ~SimulatedSensor() override;

  const SimulatedSensorConfig& config() const { return config_; }
  PpgModel& model() { return model_; }

  // Ground truth (model time in seconds).
  std::vector<double> beatTimes(double fromSeconds, double toSeconds) {
    return model_.beatTimes(fromSeconds, toSeconds);
  }
  double heartRateAt(double seconds) { return model_.heartRateAt(seconds); }

  qint64 dataFramesSent() const { return dataFramesSent_; }
  qint64 batteryFramesSent() const { return batteryFramesSent_; }
  double batteryPercentAt(double seconds) const;
  const std::deque<SentSample>& history() const { return history_; }

  // Faults that tests may also trigger by hand.
  void stopStreaming() { streamingStopped_ = true; }
  void resumeStreaming() { streamingStopped_ = false; }
  // Drops the link and stays out of reach (no advertising, connections refused) until model
  // time `returnAt`; absent: for good.
  void dropUntil(std::optional<double> returnAt);
  bool inReach() const override;

 protected:
  void produceFrames(double nowSeconds, QList<QByteArray>& out) override;
  void onPpgEnabledChanged(bool enabled, double nowSeconds) override;
  void onConnected(double nowSeconds) override;
  std::optional<QString> refuseConnection() override;

 private:
  double rateAt(double seconds) const;

  SimulatedSensorConfig config_;
  PpgModel model_;
  double nextSampleAt_ = 0;
  double nextBatteryAt_ = 0;
  double driftPhase_;
  bool streamingStopped_ = false;
  int connectAttempts_ = 0;
  std::optional<double> outOfReachUntil_;
  Scheduler::Handle dropTimer_ = 0;
  qint64 dataFramesSent_ = 0;
  qint64 batteryFramesSent_ = 0;
  std::deque<SentSample> history_;
};
