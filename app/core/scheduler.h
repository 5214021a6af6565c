#pragma once
// Every timer, delay and "now" of the program goes through a Scheduler, so a run can be
// driven by the real clock (QtScheduler) or by hand (VirtualScheduler) with identical code.

#include <QDateTime>
#include <QObject>

#include <chrono>
#include <coroutine>
#include <cstdint>
#include <functional>

class Scheduler : public QObject {
  Q_OBJECT
 public:
  using Handle = std::uint64_t;  // 0 is never a valid handle
  using Callback = std::function<void()>;
  using Duration = std::chrono::milliseconds;

  using QObject::QObject;
  ~Scheduler() override = default;

  // Periodic timer: first fires one period after the call, then every period.
  virtual Handle every(Duration period, Callback fn) = 0;
  // One-shot delay.
  virtual Handle after(Duration delay, Callback fn) = 0;
  // Cancelling an unknown, fired or already cancelled handle does nothing.
  virtual void cancel(Handle handle) = 0;
  virtual bool isActive(Handle handle) const = 0;
  // Local wall-clock time as this scheduler sees it.
  virtual QDateTime now() const = 0;
  // Monotonic milliseconds since the scheduler was created.
  virtual std::int64_t elapsedMs() const = 0;

  // co_await scheduler.delay(50ms): resumes the coroutine after the delay.
  struct DelayAwaiter {
    Scheduler* scheduler;
    Duration duration;
    bool await_ready() const noexcept { return false; }
    void await_suspend(std::coroutine_handle<> h) {
      scheduler->after(duration, [h]() { h.resume(); });
    }
    void await_resume() const noexcept {}
  };
  DelayAwaiter delay(Duration d) { return DelayAwaiter{this, d}; }
};
