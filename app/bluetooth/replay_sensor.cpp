/*
 * A software sensor that streams a loaded recording: each row becomes one data frame once its
 * offset from the stream origin has passed. The PPG is converted to counts once, at construction.
 * Enabling PPG moves the origin so the time spent paused is skipped. The finished signal is sent
 * through the scheduler after the frames that carry the last row.
 */
#include "bluetooth/replay_sensor.h"

#include <QPointer>

#include <cstdio>

#include "bluetooth/frame_encoder.h"

ReplaySensor::ReplaySensor(Scheduler& scheduler, ReplayRecording recording, ReplayOptions options,
                           QObject* parent)
    : SoftwareSensor(scheduler, SoftwarePeripheral::named(options.name, options.deviceId), parent),
      recording_(std::move(recording)),
      options_(std::move(options)),
      counts_(toPpgCounts(recording_.ppg)) {
  if (counts_.scaled) {
    std::printf(
        "Replay: PPG values from %s to %s are not 16-bit counts; scaled linearly to "
        "0-65535.\n",
        qPrintable(QString::number(counts_.min, 'g', 10)),
        qPrintable(QString::number(counts_.max, 'g', 10)));
    std::fflush(stdout);
  }
}

std::unique_ptr<ReplaySensor> ReplaySensor::open(Scheduler& scheduler, const QString& path,
                                                 ReplayOptions options, QString* error) {
  ReplayRecording recording;
  if (!loadReplayCsv(path, &recording, error)) return nullptr;
  return std::make_unique<ReplaySensor>(scheduler, std::move(recording), std::move(options));
}

double ReplaySensor::rowOffset(std::size_t i) const {
  // A fixed rate ignores the time column. At rate 50, row 100 is due 2 s after row 0.
  if (options_.rate > 0) return static_cast<double>(i) / options_.rate;
  return recording_.seconds[i] - recording_.seconds.front();
}

void ReplaySensor::onPpgEnabledChanged(bool enabled, double now) {
  // Resume where it stopped: the next row is due now.
  if (enabled && !isFinished()) streamOrigin_ = now - rowOffset(next_);
}

void ReplaySensor::produceFrames(double now, QList<QByteArray>& out) {
  if (!ppgEnabled() || isFinished()) return;
  // The recording carries no gyroscope or magnetometer: those channels read zero.
  const Vec3 zero{0, 0, 0};
  // One call can emit several rows when time has advanced. The 1e-9 tolerance keeps a row due
  // exactly now from slipping to the next call through rounding.
  while (next_ < rowCount() && streamOrigin_ + rowOffset(next_) <= now + 1e-9) {
    const Vec3& acc = recording_.acc.empty() ? zero : recording_.acc[next_];
    out.append(encodeDataFrame(counts_.counts[next_], acc, zero, zero));
    ++next_;
  }
  if (isFinished()) {
    // After this burst's frames have gone out.
    QPointer<ReplaySensor> self(this);
    // The QPointer guards against the sensor being deleted before the zero-delay task runs.
    scheduler().after(Scheduler::Duration(0), [self]() {
      if (self) emit self->finished();
    });
  }
}
