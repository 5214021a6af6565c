/*
 * Drives a run without a window. ClockDriver moves either a virtual scheduler event by event or
 * the real one through a nested event loop, until a predicate holds or a time limit passes. The
 * sensor helpers use it to wait for the link to come up, and later to go quiet.
 */
#include "measurement/headless_run.h"

#include <QCoreApplication>
#include <QEventLoop>

#include "bluetooth/ble_controller.h"
#include "core/virtual_scheduler.h"

bool ClockDriver::runUntil(const std::function<bool()>& done, std::int64_t limitMs) {
  const std::int64_t deadline = scheduler_.elapsedMs() + limitMs;
  if (virtual_) {
    int sinceEvents = 0;
    while (!done()) {
      const std::int64_t next = virtual_->nextDueMs();
      // A negative value means nothing is scheduled. In that case, or when the next event lies
      // past the deadline, the clock jumps to the deadline and the predicate is checked one last
      // time.
      if (next < 0 || next > deadline) {
        virtual_->advanceTo(deadline);
        return done();
      }
      virtual_->runNext();
      // Posted events (deferred deletes, queued signals) still get their turn.
      if (++sinceEvents == 2000) {
        QCoreApplication::processEvents();
        sinceEvents = 0;
      }
    }
    return true;
  }
  QEventLoop loop;
  // On the real clock a 10 ms poll quits the nested loop once the predicate holds or the deadline
  // has passed.
  const auto poll = scheduler_.every(std::chrono::milliseconds(10), [&] {
    if (done() || scheduler_.elapsedMs() >= deadline) loop.quit();
  });
  // When the predicate already holds, no loop is entered at all.
  if (!done()) loop.exec();
  scheduler_.cancel(poll);
  return done();
}

bool connectSensor(BleController& ble, const SensorDevice& device, ClockDriver& clock) {
  ble.connectToDevice(device);
  const bool linked = clock.runUntil(
      [&] {
        return ble.connectionStatus() == BleConnectStatus::connected &&
               !ble.discoveredServices().isEmpty();
      },
      20000);
  if (!linked) return false;
  // The subscriptions follow the discovery one request at a time.
  clock.runFor(500);
  return ble.connectionStatus() == BleConnectStatus::connected;
}

bool closeSensorLink(BleController& ble, ClockDriver& clock) {
  ble.stopScan();
  const auto quiet = [&] { return ble.isQuiet(); };
  // The first wait's result is ignored: disconnecting happens even if pending commands did not
  // settle, and only the second wait decides the return value.
  clock.runUntil(quiet, 5000);
  ble.disconnectFromDevice();
  return clock.runUntil(quiet, 5000);
}
