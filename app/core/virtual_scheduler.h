#pragma once

#include <map>
#include <unordered_map>

#include "core/scheduler.h"

// Time moves only when advanced. Due callbacks run in time order (ties in the order they
// were scheduled), including timers that earlier callbacks started.
class VirtualScheduler final : public Scheduler {
  Q_OBJECT
 public:
  explicit VirtualScheduler(QDateTime start = QDateTime(QDate(2026, 1, 1), QTime(9, 0, 0)),
                            QObject* parent = nullptr);

  Handle every(Duration period, Callback fn) override;
  Handle after(Duration delay, Callback fn) override;
  void cancel(Handle handle) override;
  bool isActive(Handle handle) const override;
  QDateTime now() const override;
  std::int64_t elapsedMs() const override { return nowMs_; }

  // Runs everything due up to now + d, then leaves the clock at now + d.
  void advance(Duration d);
  void advanceTo(std::int64_t elapsedMs);
  // Runs the next due callback, moving the clock to it; false when nothing is scheduled.
  bool runNext();
  // Elapsed time of the next due callback, or -1.
  std::int64_t nextDueMs() const;
  std::size_t pendingCount() const { return entries_.size(); }

 private:
  struct Entry {
    std::int64_t periodMs;  // 0 for one-shot
    Callback fn;
  };
  using Key = std::pair<std::int64_t, std::uint64_t>;  // due time, sequence

  void schedule(Handle h, std::int64_t due);

  QDateTime start_;
  std::int64_t nowMs_ = 0;
  std::uint64_t sequence_ = 0;
  Handle nextHandle_ = 1;
  std::map<Key, Handle> queue_;
  std::unordered_map<Handle, Entry> entries_;
  std::unordered_map<Handle, Key> keys_;
};
