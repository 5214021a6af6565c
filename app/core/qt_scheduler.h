/*
 * Declares the real-time scheduler: handles map to owned QTimers, and a QElapsedTimer started at
 * construction supplies elapsedMs.
 */
#pragma once

#include <QElapsedTimer>
#include <QHash>

#include "core/scheduler.h"

class QTimer;

// Real time: QTimer (precise) on the Qt event loop, system clock for now().
class QtScheduler final : public Scheduler {
  Q_OBJECT
 public:
  explicit QtScheduler(QObject* parent = nullptr);
  ~QtScheduler() override;

  Handle every(Duration period, Callback fn) override;
  Handle after(Duration delay, Callback fn) override;
  void cancel(Handle handle) override;
  bool isActive(Handle handle) const override;
  QDateTime now() const override;
  std::int64_t elapsedMs() const override;

 private:
  // Shared by every and after; singleShot selects a one-off timer that drops itself before its
  // callback.
  Handle start(Duration interval, bool singleShot, Callback fn);

  QHash<Handle, QTimer*> timers_;
  Handle nextHandle_ = 1;
  QElapsedTimer clock_;
};
