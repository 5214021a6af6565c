#include "bluetooth/ble_controller.h"

namespace {
template <class Q>
void trimFront(Q& q, std::size_t bound) {
  while (q.size() > bound) q.pop_front();
}
}  // namespace

BleController::BleController(QObject* parent) : QObject(parent) {}

BleController::~BleController() = default;

void BleController::onClose() { clearSampleQueues(); }

void BleController::clearSampleQueues() {
  ppgQueue.clear();
  accQueue.clear();
  gyroQueue.clear();
  magQueue.clear();
}

void BleController::_handleIncomingData(const QString& characteristicUuid,
                                        const QByteArray& value) {
  const DecodedFrame frame = decodeFrame(characteristicUuid, value);
  if (frame.battery) {
    batteryLevelQueue.push_back(frame.battery->level);
    batteryStatusQueue.push_back(frame.battery->status);
    trimFront(batteryLevelQueue, kMaxQueuedBatteryFrames);
    trimFront(batteryStatusQueue, kMaxQueuedBatteryFrames);
  } else if (frame.data) {
    // The four data queues always grow (and shrink) together.
    ppgQueue.push_back(frame.data->ppg);
    accQueue.push_back(frame.data->acc);
    gyroQueue.push_back(frame.data->gyro);
    magQueue.push_back(frame.data->mag);
    trimFront(ppgQueue, kMaxQueuedFrames);
    trimFront(accQueue, kMaxQueuedFrames);
    trimFront(gyroQueue, kMaxQueuedFrames);
    trimFront(magQueue, kMaxQueuedFrames);
  }
}
