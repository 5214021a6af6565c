/*
 * Simulated clock. Pending firings sit in a map ordered by (due time, sequence), so equal due
 * times run in scheduling order. keys_ maps each handle to its queued key for cancellation, and
 * entries_ holds the callback and period. Time moves only in runNext and advanceTo, which take the
 * earliest key and raise nowMs_ to it.
 */
#include "core/virtual_scheduler.h"

VirtualScheduler::VirtualScheduler(QDateTime start, QObject* parent)
    : Scheduler(parent), start_(std::move(start)) {}

void VirtualScheduler::schedule(Handle h, std::int64_t due) {
  const Key key{due, sequence_++};
  queue_.emplace(key, h);
  keys_[h] = key;
}

Scheduler::Handle VirtualScheduler::every(Duration period, Callback fn) {
  const Handle h = nextHandle_++;
  // A zero period would never let time move on.
  const std::int64_t p = std::max<std::int64_t>(1, period.count());
  entries_.emplace(h, Entry{p, std::move(fn)});
  schedule(h, nowMs_ + p);
  return h;
}

Scheduler::Handle VirtualScheduler::after(Duration delay, Callback fn) {
  const Handle h = nextHandle_++;
  entries_.emplace(h, Entry{0, std::move(fn)});
  // Negative delays are clamped to zero, so the callback becomes due at the current time.
  schedule(h, nowMs_ + std::max<std::int64_t>(0, delay.count()));
  return h;
}

void VirtualScheduler::cancel(Handle handle) {
  auto k = keys_.find(handle);
  if (k == keys_.end()) return;
  queue_.erase(k->second);
  keys_.erase(k);
  entries_.erase(handle);
}

bool VirtualScheduler::isActive(Handle handle) const { return entries_.count(handle) != 0; }

QDateTime VirtualScheduler::now() const { return start_.addMSecs(nowMs_); }

std::int64_t VirtualScheduler::nextDueMs() const {
  return queue_.empty() ? -1 : queue_.begin()->first.first;
}

bool VirtualScheduler::runNext() {
  if (queue_.empty()) return false;
  auto it = queue_.begin();
  const auto [due, seq] = it->first;
  const Handle h = it->second;
  queue_.erase(it);
  keys_.erase(h);
  nowMs_ = std::max(nowMs_, due);
  auto e = entries_.find(h);
  if (e == entries_.end()) return true;
  if (e->second.periodMs > 0) {
    // Rescheduled from the due time, not from nowMs_, so a period of 10 fires at 10, 20 and 30
    // even when advanceTo jumps straight from 0 to 35.
    schedule(h, due + e->second.periodMs);
    // Copy: the callback may cancel its own timer, which erases the entry.
    Callback fn = e->second.fn;
    fn();
  } else {
    Callback fn = std::move(e->second.fn);
    entries_.erase(e);
    fn();
  }
  return true;
}

void VirtualScheduler::advanceTo(std::int64_t target) {
  while (!queue_.empty() && queue_.begin()->first.first <= target) runNext();
  nowMs_ = std::max(nowMs_, target);
}

void VirtualScheduler::advance(Duration d) { advanceTo(nowMs_ + d.count()); }
