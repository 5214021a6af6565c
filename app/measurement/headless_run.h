#pragma once
// Driving a measurement run without a window: moving the clock until something holds, and
// bringing a sensor link up before the start sequence. Used by `senvix_ppg record` and the
// accuracy tool.

#include <cstdint>
#include <functional>

class BleController;
class Scheduler;
class VirtualScheduler;
struct SensorDevice;

// Moves the clock — the virtual one event by event, the real one through the event loop —
// until `done` holds or `limitMs` of the scheduler's time have passed.
class ClockDriver {
 public:
  // `virtualClock` is the same scheduler when it is virtual, else nullptr.
  ClockDriver(Scheduler& scheduler, VirtualScheduler* virtualClock)
      : scheduler_(scheduler), virtual_(virtualClock) {}

  // True when `done` holds at the end.
  bool runUntil(const std::function<bool()>& done, std::int64_t limitMs);
  // Lets `ms` of the scheduler's time pass.
  void runFor(std::int64_t ms) {
    runUntil([] { return false; }, ms);
  }

 private:
  Scheduler& scheduler_;
  VirtualScheduler* virtual_;
};

// Connects `device` and waits for the service discovery and the subscriptions that follow.
// False when the link did not come up within 20 s.
bool connectSensor(BleController& ble, const SensorDevice& device, ClockDriver& clock);

// Ends the link before the program ends: lets the commands still on their way (the stop
// sequence's last ones) finish, disconnects and waits for that too, so that no operation of
// the link is left suspended when the clock stops. False when the link did not become quiet
// within 5 s.
bool closeSensorLink(BleController& ble, ClockDriver& clock);
