#pragma once
// Streams a recording from a CSV file as sensor frames, so real PPG can go through the whole
// pipeline: a time column in seconds, a PPG column, optionally three accelerometer columns
// (m/s²). Frames leave at the recording's own pace while PPG is enabled; after the last row
// the sensor stays connected and sends nothing more, like a sensor that stopped streaming.

#include <QString>

#include <memory>
#include <vector>

#include "bluetooth/frame_decoder.h"
#include "bluetooth/replay_csv.h"
#include "bluetooth/software_sensor.h"

struct ReplayOptions {
  QString name = QStringLiteral("Senvix-PPG-REPLAY");
  QString deviceId = QStringLiteral("REPLAY-0001");
  // Frames per second; 0 follows the time column.
  double rate = 0;
};

class ReplaySensor final : public SoftwareSensor {
  Q_OBJECT
 public:
  ReplaySensor(Scheduler& scheduler, ReplayRecording recording, ReplayOptions options = {},
               QObject* parent = nullptr);
  // Loads `path`; nullptr with `error` set when it cannot be used.
  static std::unique_ptr<ReplaySensor> open(Scheduler& scheduler, const QString& path,
                                            ReplayOptions options, QString* error);

  std::size_t rowCount() const { return recording_.seconds.size(); }
  std::size_t framesSent() const { return next_; }
  bool isFinished() const { return next_ >= rowCount(); }
  const PpgCounts& ppgCounts() const { return counts_; }
  // Seconds from the first row at which row `i` is sent.
  double rowOffset(std::size_t i) const;

 signals:
  // The last row has been sent.
  void finished();

 protected:
  void produceFrames(double nowSeconds, QList<QByteArray>& out) override;
  void onPpgEnabledChanged(bool enabled, double nowSeconds) override;

 private:
  ReplayRecording recording_;
  ReplayOptions options_;
  PpgCounts counts_;
  std::size_t next_ = 0;
  double streamOrigin_ = 0;  // model time at which row 0 is (or would have been) due
};
