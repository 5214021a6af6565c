#pragma once
// Runs a QCoro task to completion inside a test, spinning the Qt event loop (real sockets,
// key-store jobs). Exceptions of the task come out of wait().

#include <QCoreApplication>
#include <QEventLoop>

#include <chrono>
#include <exception>
#include <optional>
#include <stdexcept>

#include <qcoro/qcorotask.h>

#include <QElapsedTimer>

namespace testsupport {

template <class T>
T wait(QCoro::Task<T>&& task, std::chrono::milliseconds limit = std::chrono::seconds(20)) {
  std::optional<T> result;
  std::exception_ptr error;
  bool done = false;
  auto runner = [&](QCoro::Task<T> t) -> QCoro::Task<> {
    try {
      result = co_await std::move(t);
    } catch (...) {
      error = std::current_exception();
    }
    done = true;
  };
  auto r = runner(std::move(task));
  QElapsedTimer clock;
  clock.start();
  while (!done && clock.elapsed() < limit.count()) {
    QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents, 20);
  }
  if (!done) throw std::runtime_error("task did not finish in time");
  if (error) std::rethrow_exception(error);
  return std::move(*result);
}

inline void wait(QCoro::Task<>&& task, std::chrono::milliseconds limit = std::chrono::seconds(20)) {
  auto asValue = [](QCoro::Task<> t) -> QCoro::Task<bool> {
    co_await std::move(t);
    co_return true;
  };
  wait(asValue(std::move(task)), limit);
}

// Spins the event loop until `condition` holds or the limit passes.
template <class F>
bool spinUntil(F condition, std::chrono::milliseconds limit = std::chrono::seconds(10)) {
  QElapsedTimer clock;
  clock.start();
  while (!condition() && clock.elapsed() < limit.count()) {
    QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents, 20);
  }
  return condition();
}

}  // namespace testsupport
