#pragma once
// The one sensor link controller. Owns the sample queues that the decoder fills and the
// measurement run drains.

#include <QObject>

#include <deque>

#include "bluetooth/frame_decoder.h"
#include "core/controller_registry.h"

class BleController : public QObject, public Controller {
  Q_OBJECT
 public:
  // The queues keep at most this many of the newest elements. A run drains them every second,
  // so it never reaches the bound; an idle connected sensor no longer grows them forever.
  static constexpr std::size_t kMaxQueuedFrames = 6000;  // 60 s at up to 100 frames/s
  static constexpr std::size_t kMaxQueuedBatteryFrames = 600;

  explicit BleController(QObject* parent = nullptr);
  ~BleController() override;

  void onClose() override;

  // Decodes one notification into the queues.
  void _handleIncomingData(const QString& characteristicUuid, const QByteArray& value);

  std::deque<double> ppgQueue;
  std::deque<Vec3> accQueue;
  std::deque<Vec3> gyroQueue;
  std::deque<Vec3> magQueue;
  std::deque<double> batteryLevelQueue;
  std::deque<double> batteryStatusQueue;

 private:
  void clearSampleQueues();
};
