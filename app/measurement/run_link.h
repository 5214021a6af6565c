#pragma once
// Keeps the sensor link of a run: when the link drops while the run is recording, the run goes
// on and the link is tried again after 1, 2, 4 … (at most 30) seconds until it is back or the
// run stops. "Back" means connected, discovered and subscribed again; the run then re-sends
// its commands. Each loss becomes one gap of the run.

#include <QObject>
#include <QPointer>

#include <QCoro/QCoroTask>

#include <functional>
#include <optional>

#include "bluetooth/ble_central.h"
#include "core/scheduler.h"

class BleController;

// Seconds of a run without sensor data.
struct RunGap {
  // Row time of the first row after the gap: the rows recorded before it × 0.02 s.
  double startRowTime = 0;
  // From the loss until the link was subscribed again (or the run stopped).
  double lengthSeconds = 0;
  bool operator==(const RunGap&) const = default;
};

class RunLinkKeeper : public QObject {
  Q_OBJECT
 public:
  static constexpr Scheduler::Duration kLongestRetryWait{30000};
  // After a connection that did not lead to subscriptions, discovery gets this long before the
  // next try.
  static constexpr Scheduler::Duration kDiscoveryGrace{10000};
  // The wait before attempt `n` (1-based) of one loss: 1, 2, 4 … 30 s.
  static Scheduler::Duration retryWait(int attempt);

  RunLinkKeeper(Scheduler& scheduler, BleController* ble, QObject* parent = nullptr);
  ~RunLinkKeeper() override;

  // The run is recording: a loss of the connected link from now on opens a gap. `atLoss` is
  // called at each loss and gives the row time the next data row will carry.
  void watch(std::function<double()> atLoss);
  // The run stops: no further attempts. A gap still open ends now and is returned.
  std::optional<RunGap> release();

  bool isLinkLost() const { return lost_; }
  // Connection attempts made for the current loss.
  int attempts() const { return attempts_; }

 signals:
  void linkLostChanged(bool lost);
  // Attempt `attempt` of the current loss starts.
  void retrying(int attempt);
  // The link is subscribed again: the run re-sends its commands.
  void linkRestored(const RunGap& gap);

 private:
  void onStatusChanged();
  void onServicesReady();
  void scheduleAttempt(Scheduler::Duration wait);
  QCoro::Task<> attempt();
  RunGap openGap() const;

  Scheduler& scheduler_;
  QPointer<BleController> ble_;
  std::function<double()> atLoss_;
  bool watching_ = false;
  bool lost_ = false;
  std::optional<SensorDevice> device_;
  std::int64_t lostAtMs_ = 0;
  double lostAtRowTime_ = 0;
  int attempts_ = 0;
  bool attemptRunning_ = false;
  Scheduler::Handle retryTimer_ = 0;
};
