/*
 * Keeps a run's sensor link while the run records. Controller status changes open a loss, timed
 * attempts reconnect or rediscover, and the services-ready signal closes the loss as one gap.
 * watch must come before any disconnect counts, and release ends watching. Every path that
 * schedules or ends an attempt cancels the single retryTimer_ handle first, so at most one retry
 * timer is pending.
 */
#include "measurement/run_link.h"

#include <algorithm>

#include "bluetooth/ble_controller.h"
#include "core/diag.h"

// Doubles from 1 s for each attempt after the first and stops once the cap is reached. Attempt 1
// gives 1000 ms and attempt 4 gives 8000 ms. Attempt 6 doubles 16000 to 32000, which is clamped to
// 30000. Attempts of 0 or below give 1000 ms.
Scheduler::Duration RunLinkKeeper::retryWait(int attempt) {
  Scheduler::Duration wait{1000};
  for (int i = 1; i < attempt && wait < kLongestRetryWait; ++i) wait *= 2;
  return std::min(wait, kLongestRetryWait);
}

RunLinkKeeper::RunLinkKeeper(Scheduler& scheduler, BleController* ble, QObject* parent)
    : QObject(parent), scheduler_(scheduler), ble_(ble) {
  // Without a controller no signal is connected, so no loss is ever seen.
  if (!ble_) return;
  connect(ble_, &BleController::connectionStatusChanged, this, &RunLinkKeeper::onStatusChanged);
  connect(ble_, &BleController::servicesReady, this, &RunLinkKeeper::onServicesReady);
}

RunLinkKeeper::~RunLinkKeeper() {
  scheduler_.cancel(retryTimer_);
}

void RunLinkKeeper::watch(std::function<double()> atLoss) {
  atLoss_ = std::move(atLoss);
  watching_ = true;
}

std::optional<RunGap> RunLinkKeeper::release() {
  watching_ = false;
  scheduler_.cancel(retryTimer_);
  retryTimer_ = 0;
  // With no open loss there is no gap to report; otherwise the gap is measured up to now and
  // listeners see the loss end.
  if (!lost_) return std::nullopt;
  const RunGap gap = openGap();
  lost_ = false;
  emit linkLostChanged(false);
  return gap;
}

RunGap RunLinkKeeper::openGap() const {
  // A loss at 12000 ms that ends at 15500 ms gives 3.5 s.
  return {lostAtRowTime_, static_cast<double>(scheduler_.elapsedMs() - lostAtMs_) / 1000.0};
}

void RunLinkKeeper::onStatusChanged() {
  // Only a disconnect seen while watching counts; other statuses and unwatched disconnects are
  // ignored.
  if (!watching_ || !ble_ || ble_->connectionStatus() != BleConnectStatus::disconnected) return;
  if (!lost_) {
    // Only a link that was up and still has its device can be made again.
    if (!ble_->selectedDevice()) return;
    device_ = ble_->selectedDevice();
    lost_ = true;
    lostAtMs_ = scheduler_.elapsedMs();
    // The row time is taken once, at the first disconnect of a loss; with no callback it is 0.
    lostAtRowTime_ = atLoss_ ? atLoss_() : 0.0;
    attempts_ = 0;
    diag(QStringLiteral("sensor link lost during the run; reconnecting to ") + device_->deviceId);
    emit linkLostChanged(true);
  }
  // Lost again while it was coming back: the same gap goes on.
  if (!attemptRunning_) scheduleAttempt(retryWait(attempts_ + 1));
}

void RunLinkKeeper::onServicesReady() {
  if (!watching_ || !lost_) return;
  scheduler_.cancel(retryTimer_);
  retryTimer_ = 0;
  const RunGap gap = openGap();
  lost_ = false;
  emit linkLostChanged(false);
  emit linkRestored(gap);
}

void RunLinkKeeper::scheduleAttempt(Scheduler::Duration wait) {
  scheduler_.cancel(retryTimer_);
  retryTimer_ = scheduler_.after(wait, [this] {
    retryTimer_ = 0;
    attempt();
  });
}

QCoro::Task<> RunLinkKeeper::attempt() {
  // A timer can fire after the loss was closed or the run released, so the same guard is checked
  // again here.
  if (!watching_ || !lost_ || !ble_ || !device_) co_return;
  ++attempts_;
  emit retrying(attempts_);
  QPointer<RunLinkKeeper> self(this);
  QPointer<BleController> ble = ble_;
  attemptRunning_ = true;
  if (ble->connectionStatus() == BleConnectStatus::connected) {
    // Connected, but the subscriptions never completed: discover again.
    co_await ble->discoverServices(device_->deviceId);
  } else {
    co_await ble->connectToDevice(*device_);
  }
  // If the keeper was destroyed during the await, its members must not be touched.
  if (!self) co_return;
  attemptRunning_ = false;
  if (!watching_ || !lost_ || !ble_) co_return;
  // A completed connect is not yet a subscribed link, so the next try waits the grace period; a
  // failed connect waits the doubled delay for the next attempt number.
  if (ble_->connectionStatus() == BleConnectStatus::connected) {
    // Discovery and the subscriptions follow the connection on their own.
    scheduleAttempt(kDiscoveryGrace);
  } else {
    scheduleAttempt(retryWait(attempts_ + 1));
  }
}
