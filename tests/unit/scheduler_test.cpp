/*
 * Checks the two Scheduler implementations. VirtualScheduler runs timers only when advance moves
 * its virtual clock, in due-time order, including timers that callbacks start during that advance;
 * cancel is a no-op for stale or unknown handles, and now() is the start time plus the elapsed
 * time. delay lets coroutines wait in that same time. QtScheduler does the same work with real
 * timers on the Qt event loop.
 */
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QElapsedTimer>

#include <QCoro/QCoroTask>

#include <string>
#include <vector>

#include "core/qt_scheduler.h"
#include "core/virtual_scheduler.h"

using namespace std::chrono_literals;

TEST(VirtualScheduler, PeriodicTimerFirstFiresOnePeriodAfterStart) {
  VirtualScheduler s;
  std::vector<std::int64_t> fired;
  s.every(100ms, [&] { fired.push_back(s.elapsedMs()); });
  // A zero advance fires nothing, because the first tick is due one period after start.
  s.advance(0ms);
  EXPECT_TRUE(fired.empty());
  s.advance(350ms);
  EXPECT_EQ(fired, (std::vector<std::int64_t>{100, 200, 300}));
}

TEST(VirtualScheduler, RunsDueCallbacksInTimeOrderIncludingNestedTimers) {
  VirtualScheduler s;
  std::vector<std::string> log;
  s.after(30ms, [&] {
    log.push_back("a@" + std::to_string(s.elapsedMs()));
    // Started by a callback and due before the advance ends: must run in this advance.
    s.after(5ms, [&] { log.push_back("nested@" + std::to_string(s.elapsedMs())); });
  });
  s.after(40ms, [&] { log.push_back("b@" + std::to_string(s.elapsedMs())); });
  s.after(30ms, [&] { log.push_back("c@" + std::to_string(s.elapsedMs())); });
  s.advance(100ms);
  // a and c are both due at 30 and run in the order they were added; nested is due at 35 and runs
  // before b at 40.
  EXPECT_EQ(log, (std::vector<std::string>{"a@30", "c@30", "nested@35", "b@40"}));
  // The clock ends at the full advance even though the last callback ran at 40.
  EXPECT_EQ(s.elapsedMs(), 100);
}

TEST(VirtualScheduler, CancelStopsTimersIncludingFromTheirOwnCallback) {
  VirtualScheduler s;
  int ticks = 0;
  Scheduler::Handle h = 0;
  h = s.every(10ms, [&] {
    // Cancelling from inside its own callback stops the periodic timer after the third tick.
    if (++ticks == 3) s.cancel(h);
  });
  int oneShot = 0;
  auto o = s.after(50ms, [&] { ++oneShot; });
  s.cancel(o);
  s.cancel(o);      // twice: harmless
  s.cancel(9999);   // unknown: harmless
  s.advance(1s);
  EXPECT_EQ(ticks, 3);
  EXPECT_EQ(oneShot, 0);
  EXPECT_FALSE(s.isActive(h));
  // No timers remain once both are cancelled.
  EXPECT_EQ(s.pendingCount(), 0u);
}

TEST(VirtualScheduler, NowIsStartPlusElapsed) {
  const QDateTime start(QDate(2026, 3, 4), QTime(10, 59, 59));
  VirtualScheduler s(start);
  s.advance(1500ms);
  EXPECT_EQ(s.now(), start.addMSecs(1500));
}

namespace {
QCoro::Task<> waitTwice(Scheduler& s, std::vector<std::int64_t>& at) {
  co_await s.delay(50ms);
  at.push_back(s.elapsedMs());
  // The second delay counts from the first resumption, so it is due at 50 + 20 = 70.
  co_await s.delay(20ms);
  at.push_back(s.elapsedMs());
}
}  // namespace

TEST(VirtualScheduler, CoroutineDelaysResumeInVirtualTime) {
  VirtualScheduler s;
  std::vector<std::int64_t> at;
  auto task = waitTwice(s, at);
  // Only the first delay is due by 60.
  s.advance(60ms);
  EXPECT_EQ(at, (std::vector<std::int64_t>{50}));
  // The clock is now at 120, past 70, so the coroutine resumes a second time.
  s.advance(60ms);
  EXPECT_EQ(at, (std::vector<std::int64_t>{50, 70}));
}

TEST(QtScheduler, FiresOnTheEventLoopAndCancels) {
  QtScheduler s;
  int periodic = 0, oneShot = 0, cancelled = 0;
  auto h = s.every(10ms, [&] { ++periodic; });
  s.after(15ms, [&] { ++oneShot; });
  auto c = s.after(15ms, [&] { ++cancelled; });
  s.cancel(c);
  QElapsedTimer t;
  t.start();
  // Waits in steps of up to 20 ms for real timer events, and stops after 200 ms of wall-clock time
  // so a failure cannot hang the test.
  while (t.elapsed() < 200 && (periodic < 3 || oneShot == 0)) {
    QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 20);
  }
  s.cancel(h);
  EXPECT_GE(periodic, 3);
  EXPECT_EQ(oneShot, 1);
  // The cancelled one-shot was never run.
  EXPECT_EQ(cancelled, 0);
  EXPECT_FALSE(s.isActive(h));
}
