/*
 * Implements the scheduler with one QTimer per handle, parented to the scheduler and kept in
 * timers_ under a counter that starts at 1. A handle counts as active while it is in that map.
 */
#include "core/qt_scheduler.h"

#include <QTimer>

QtScheduler::QtScheduler(QObject* parent) : Scheduler(parent) { clock_.start(); }

QtScheduler::~QtScheduler() {
  // Timers handed to deleteLater have already left timers_, so only live ones are deleted here.
  for (QTimer* t : std::as_const(timers_)) delete t;
}

Scheduler::Handle QtScheduler::start(Duration interval, bool singleShot, Callback fn) {
  const Handle handle = nextHandle_++;
  auto* timer = new QTimer(this);
  timer->setTimerType(Qt::PreciseTimer);
  timer->setSingleShot(singleShot);
  timer->setInterval(interval);
  connect(timer, &QTimer::timeout, this, [this, handle, singleShot, fn = std::move(fn)]() {
    if (singleShot) {
      // Forget the timer before the callback runs so the callback may re-arm or cancel freely.
      if (QTimer* t = timers_.take(handle)) t->deleteLater();
    }
    fn();
  });
  timers_.insert(handle, timer);
  timer->start();
  return handle;
}

Scheduler::Handle QtScheduler::every(Duration period, Callback fn) {
  return start(period, false, std::move(fn));
}

Scheduler::Handle QtScheduler::after(Duration delay, Callback fn) {
  return start(delay, true, std::move(fn));
}

void QtScheduler::cancel(Handle handle) {
  if (QTimer* t = timers_.take(handle)) {
    // Stopping first means no further timeout fires before the deferred deletion.
    t->stop();
    t->deleteLater();
  }
}

bool QtScheduler::isActive(Handle handle) const { return timers_.contains(handle); }

QDateTime QtScheduler::now() const { return QDateTime::currentDateTime(); }

std::int64_t QtScheduler::elapsedMs() const { return clock_.elapsed(); }
