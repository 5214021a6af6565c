// The simulated sensor and the decoder in virtual time: how much faster than real time a
// measurement with the software sensor can run (record --fast).

#include <benchmark/benchmark.h>

#include <QCoro/QCoroTask>

#include "bluetooth/ble_controller.h"
#include "bluetooth/frame_encoder.h"
#include "bluetooth/simulated_sensor.h"
#include "core/virtual_scheduler.h"

namespace {

// Awaits `t` inside a coroutine of its own, so the result of a call made only for its effect can
// be dropped; the Task<bool> overload does the same for calls that return a bool.
QCoro::Task<> ignore(QCoro::Task<> t) {
  co_await std::move(t);
}
QCoro::Task<> ignore(QCoro::Task<bool> t) {
  co_await std::move(t);
}

// One virtual minute of streaming at 50 frames/s, queues drained every second.
void BM_SimulatedSensorMinute(benchmark::State& state) {
  // The sensor runs on this scheduler's virtual clock, and each advance() moves that clock
  // forward, so a virtual minute costs only the computation.
  VirtualScheduler scheduler;
  SimulatedSensorConfig config;
  config.physiology.motion = {{30, 40, 1.0}};
  SimulatedSensor sim(scheduler, config);
  BleController ble(&sim);
  ble.onInit();
  ignore(ble.startScan());
  // The scan gets 300 ms of virtual time; if it finds nothing, the benchmark reports an error
  // instead of timing an idle loop.
  scheduler.advance(std::chrono::milliseconds(300));
  if (ble.deviceList().isEmpty()) {
    state.SkipWithError("simulated sensor not found");
    return;
  }
  ignore(ble.connectToDevice(ble.deviceList().at(0)));
  scheduler.advance(std::chrono::seconds(1));
  // Turns on PPG streaming; frames arrive while the loop below advances the clock.
  ignore(ble.writeCMDToDevice(QStringLiteral("\nset ppg_enable 1\n")));
  std::int64_t frames = 0;
  for (auto _ : state) {
    // Each iteration is 60 one-second steps. Only ppgQueue is counted, but all four queues are
    // emptied each second so they do not grow across iterations.
    for (int s = 0; s < 60; ++s) {
      scheduler.advance(std::chrono::seconds(1));
      frames += static_cast<std::int64_t>(ble.ppgQueue.size());
      ble.ppgQueue.clear();
      ble.accQueue.clear();
      ble.gyroQueue.clear();
      ble.magQueue.clear();
    }
  }
  // kIsRate divides by elapsed wall time. For example, 10 iterations in 0.5 s give 600 virtual
  // seconds / 0.5 = 1200 "virtual s/s".
  state.counters["frames/s"] =
      benchmark::Counter(static_cast<double>(frames), benchmark::Counter::kIsRate);
  state.counters["virtual s/s"] = benchmark::Counter(60.0 * static_cast<double>(state.iterations()),
                                                     benchmark::Counter::kIsRate);
}
BENCHMARK(BM_SimulatedSensorMinute)->Unit(benchmark::kMillisecond);

void BM_DecodeDataFrame(benchmark::State& state) {
  // The frame is encoded once, outside the loop, so only decodeFrame is timed; DoNotOptimize keeps
  // its result from being optimised away.
  const QByteArray frame = encodeDataFrame(31000, {0.1, -0.2, 9.8}, {1, 2, 3}, {22, -4, 41});
  const QString uuid = QLatin1String(kDataCharacteristicUuid);
  for (auto _ : state) benchmark::DoNotOptimize(decodeFrame(uuid, frame));
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_DecodeDataFrame);

}  // namespace
