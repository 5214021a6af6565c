/*
 * Drives the sensor link through a BleCentral. onInit wires the central's adapter, scan-result,
 * connection and value signals to private slots, and public coroutines start scans, connect,
 * disconnect, discover services and write commands. A connection report for the selected device
 * sets connectionStatus and, when connected, starts discovery, which stores the services and
 * subscribes the characteristics listed in subscriptionMap. Notifications pass through decodeFrame
 * into bounded queues that other code drains. Connect, disconnect, discovery and write coroutines
 * check a QPointer after their awaits before touching members, and hold a Busy guard so isQuiet
 * reports when none is still suspended.
 */
#include "bluetooth/ble_controller.h"

#include <QPointer>

#include "bluetooth/ble_uuids.h"
#include "bluetooth/sensor_central.h"
#include "core/diag.h"

namespace {

// Drops the oldest elements until at most `bound` remain. Because callers push once before each
// call, it removes at most one element: a queue at 6001 after a push is cut back to 6000.
template <class Q>
void trimFront(Q& q, std::size_t bound) {
  while (q.size() > bound) q.pop_front();
}

// Uses BleError's own message when the exception is one, and otherwise what() decoded in the local
// 8-bit encoding.
QString errorText(const std::exception& e) {
  if (const auto* ble = dynamic_cast<const BleError*>(&e)) return ble->message();
  return QString::fromLocal8Bit(e.what());
}

// Commands are ASCII; anything else keeps only the low byte of each UTF-16 unit.
QByteArray commandBytes(const QString& command) {
  QByteArray out;
  out.reserve(command.size());
  // Masks each UTF-16 unit to its low byte, one byte per unit: "AB" gives 0x41 0x42, and U+0141
  // would also give 0x41.
  for (QChar c : command) out.append(static_cast<char>(c.unicode() & 0xFF));
  return out;
}

constexpr char kNoCentral[] = "no Bluetooth central";

}  // namespace

// Counts an operation as under way for as long as its coroutine runs (the controller may go
// first).
class BleController::Busy {
 public:
  // The count rises on construction. Because the pointer is a QPointer, the destructor skips the
  // decrement when the controller was destroyed while the coroutine holding this guard was
  // suspended.
  explicit Busy(BleController* controller) : controller_(controller) { ++controller->busy_; }
  ~Busy() {
    if (controller_) --controller_->busy_;
  }
  Busy(const Busy&) = delete;
  Busy& operator=(const Busy&) = delete;

 private:
  QPointer<BleController> controller_;
};

const QMap<QString, QStringList>& BleController::subscriptionMap() {
  // Built once, on the first call. Keys and values are lower-case texts, which discoverServices
  // matches against lowered UUIDs.
  static const QMap<QString, QStringList> map{
      {QLatin1String(kUartServiceUuid),
       {QLatin1String(kUartNotifyCharacteristicUuid), QLatin1String(kUartWriteCharacteristicUuid)}},
      {QLatin1String(kDataServiceUuid), {QLatin1String(kDataCharacteristicUuid)}},
      {QLatin1String(kBatteryServiceUuid), {QLatin1String(kBatteryLevelCharacteristicUuid)}},
  };
  return map;
}

QStringList BleController::scanServiceUuids() {
  return {QLatin1String(kUartServiceUuid), QLatin1String(kDataServiceUuid),
          QLatin1String(kBatteryServiceUuid)};
}

BleController::BleController(BleCentral* central, QObject* parent)
    : QObject(parent), central_(central ? central : defaultSensorCentral()) {}

BleController::~BleController() = default;

void BleController::onInit() {
  if (!central_) return;
  // Qt::UniqueConnection makes a repeated onInit harmless: each signal stays connected to its slot
  // only once.
  connect(central_, &BleCentral::adapterStateChanged, this, &BleController::onAdapterStateChanged,
          Qt::UniqueConnection);
  connect(central_, &BleCentral::deviceFound, this, &BleController::onDeviceFound,
          Qt::UniqueConnection);
  connect(central_, &BleCentral::connectionChanged, this, &BleController::onConnectionChanged,
          Qt::UniqueConnection);
  connect(central_, &BleCentral::valueChanged, this, &BleController::onValueChanged,
          Qt::UniqueConnection);
}

void BleController::onClose() {
  stopScan();
  // Not awaited: the controller may be gone before the platform has disconnected.
  disconnectFromDevice();
  // Only the PPG and inertial queues are cleared; the battery queues and lastBatteryLevel are
  // kept.
  clearSampleQueues();
}

void BleController::onAdapterStateChanged(BleAdapterState state) {
  diag(QStringLiteral("available, ") + bleAdapterStateName(state));
}

void BleController::onDeviceFound(const SensorDevice& device) {
  // Keeps only named devices whose name contains the fixed marker text. Repeated reports of an
  // already listed deviceId are ignored, so deviceList holds each id once.
  if (!device.name || !device.name->contains(QLatin1String("Senvix"))) return;
  for (const SensorDevice& d : deviceList_) {
    if (d.deviceId == device.deviceId) return;
  }
  deviceList_.append(device);
  diag(QStringLiteral("Filtered device found: %1, Name: %2").arg(device.deviceId, *device.name));
  emit deviceListChanged();
}

void BleController::onConnectionChanged(const QString& deviceId, bool connected,
                                        const QString& /*error*/) {
  // Reports for any other device, or while nothing is selected, never change connectionStatus.
  if (!selectedDevice_ || selectedDevice_->deviceId != deviceId) {
    diag(QStringLiteral("Current device is null or does not match: ") + deviceId);
    return;
  }
  const BleConnectStatus status =
      connected ? BleConnectStatus::connected : BleConnectStatus::disconnected;
  // The status is stored on every report, but the signal fires only on a real change. Discovery
  // still restarts on every connected report, even a repeated one.
  const bool changed = status != connectionStatus_;
  connectionStatus_ = status;
  diag(QStringLiteral("Connection status for %1: %2").arg(deviceId, bleConnectStatusText(status)));
  if (changed) emit connectionStatusChanged(status);
  if (connected) discoverServices(deviceId);  // runs on; nobody waits for it
}

void BleController::onValueChanged(const QString& /*deviceId*/, const QString& characteristicUuid,
                                   const QByteArray& value) {
  _handleIncomingData(characteristicUuid, value);
}

QCoro::Task<> BleController::startScan() {
  // The list is emptied before the new scan, and the signal fires only when it had entries.
  if (!deviceList_.isEmpty()) {
    deviceList_.clear();
    emit deviceListChanged();
  }
  // Any earlier error is cleared before trying, so scanError stays empty when this scan starts.
  setScanError(QString());
  if (!central_) {
    diag(QStringLiteral("Scan error: ") + QLatin1String(kNoCentral));
    setScanError(QLatin1String(kNoCentral));
    co_return;
  }
  // The catch may run after the controller is gone, so the error is stored only through the
  // QPointer; the diag line needs no controller.
  QPointer<BleController> self(this);
  try {
    co_await central_->startScan(scanServiceUuids());
  } catch (const std::exception& e) {
    diag(QStringLiteral("Scan error: ") + errorText(e));
    if (self) self->setScanError(errorText(e));
  }
}

void BleController::setScanError(const QString& error) {
  if (scanError_ == error) return;
  scanError_ = error;
  emit scanErrorChanged();
}

void BleController::stopScan() {
  if (central_) central_->stopScan();
}

QCoro::Task<> BleController::connectToDevice(SensorDevice device) {
  const Busy busy(this);
  // Selecting before the await means a connection report that arrives during the attempt already
  // matches selectedDevice_ in onConnectionChanged. The device is selected even when there is no
  // central.
  setSelectedDevice(device);
  diag(QStringLiteral("Attempting to connect to device: %1, Name: %2")
           .arg(device.deviceId, device.nameText()));
  if (!central_) {
    diag(QStringLiteral("Connection error: ") + QLatin1String(kNoCentral));
    co_return;
  }
  try {
    co_await central_->connectDevice(device.deviceId);
  } catch (const std::exception& e) {
    diag(QStringLiteral("Connection error: ") + errorText(e));
  }
}

QCoro::Task<> BleController::disconnectFromDevice() {
  // Returns before taking a Busy guard when there is nothing to disconnect.
  if (!selectedDevice_ || !central_) co_return;
  const Busy busy(this);
  QPointer<BleController> self(this);
  // The central and the id are copied to locals so the await does not depend on members of a
  // controller that may be destroyed meanwhile.
  BleCentral* central = central_;
  const QString id = selectedDevice_->deviceId;
  try {
    co_await central->disconnectDevice(id);
  } catch (const std::exception& e) {
    diag(QStringLiteral("Disconnect error: ") + errorText(e));
  }
  // The selection is cleared whether or not the disconnect threw, but only if the controller still
  // exists.
  if (self) self->setSelectedDevice(std::nullopt);
}

QCoro::Task<> BleController::discoverServices(QString deviceId) {
  const Busy busy(this);
  if (!central_) {
    diag(QStringLiteral("DiscoverServices Error: ") + QLatin1String(kNoCentral));
    co_return;
  }
  QPointer<BleController> self(this);
  BleCentral* central = central_;
  try {
    const QList<GattService> services = co_await central->discoverServices(deviceId);
    if (!self) co_return;
    discoveredServices_ = services;
    emit discoveredServicesChanged();
    for (const GattService& service : services) {
      // Lower-cased for the lookup because subscriptionMap keys are lower case. setNotifiable
      // below still receives the UUIDs as the platform reported them.
      const QString serviceUuid = service.uuid.toLower();
      diag(QStringLiteral("Discovered Service: ") + serviceUuid);
      const auto wanted = subscriptionMap().constFind(serviceUuid);
      if (wanted == subscriptionMap().constEnd()) continue;
      for (const GattCharacteristic& c : service.characteristics) {
        // Skips characteristics that are not listed for this service or that cannot notify.
        if (!wanted->contains(c.uuid.toLower()) || !c.canNotify()) continue;
        // Subscriptions are awaited one at a time. An exception from any of them jumps to the
        // catch, skipping the remaining subscriptions and servicesReady.
        co_await central->setNotifiable(deviceId, service.uuid, c.uuid);
        if (!self) co_return;
      }
    }
    // Reached only when every wanted subscription succeeded.
    emit servicesReady(deviceId);
  } catch (const std::exception& e) {
    if (self) diag(QStringLiteral("DiscoverServices Error: ") + errorText(e));
  }
}

QCoro::Task<bool> BleController::writeCMDToDevice(QString command) {
  // Both public writers share writeCommand; they differ only in the diagnostic prefix written on
  // failure.
  return writeCommand(std::move(command),
                      QStringLiteral("Error writing to the device in writeCMDToDevice: "));
}

QCoro::Task<bool> BleController::writeDataToDevice(QString command) {
  return writeCommand(std::move(command),
                      QStringLiteral("Error writing to the device in writeDataToDevice: "));
}

QCoro::Task<bool> BleController::writeCommand(QString command, QString failurePrefix) {
  // With nothing selected the result is false, with no guard taken and no diagnostic line.
  if (!selectedDevice_) co_return false;
  const Busy busy(this);
  const GattService* uart = nullptr;
  // The UART service and its write characteristic are looked up in the last discovery result by
  // lower-cased UUID. Before any discovery, both lookups fail.
  for (const GattService& s : discoveredServices_) {
    if (s.uuid.toLower() == QLatin1String(kUartServiceUuid)) {
      uart = &s;
      break;
    }
  }
  // The two lookup failures end only this write; there is no caller waiting to be told.
  if (!uart) {
    diag(QStringLiteral("UART Service not found"));
    co_return false;
  }
  const GattCharacteristic* writer = nullptr;
  for (const GattCharacteristic& c : uart->characteristics) {
    if (c.uuid.toLower() == QLatin1String(kUartWriteCharacteristicUuid)) {
      writer = &c;
      break;
    }
  }
  if (!writer) {
    diag(QStringLiteral("Write Characteristic not found"));
    co_return false;
  }
  if (!central_) co_return false;
  // Copies: discovery may replace the lists while the write is under way.
  const QString deviceId = selectedDevice_->deviceId;
  const QString serviceUuid = uart->uuid;
  const QString characteristicUuid = writer->uuid;
  try {
    // Any exception from the write becomes false plus a diagnostic line carrying the caller's
    // prefix.
    co_await central_->writeValue(deviceId, serviceUuid, characteristicUuid, commandBytes(command));
  } catch (const std::exception& e) {
    diag(failurePrefix + errorText(e));
    co_return false;
  }
  co_return true;
}

void BleController::setIsMeasuring(bool measuring) {
  if (measuring == isMeasuring_) return;
  isMeasuring_ = measuring;
  emit isMeasuringChanged(measuring);
}

void BleController::setSelectedDevice(std::optional<SensorDevice> device) {
  // Comparing optionals makes nullopt-to-nullopt a no-op as well, so selectedDeviceChanged fires
  // only on a real change.
  if (device == selectedDevice_) return;
  selectedDevice_ = std::move(device);
  emit selectedDeviceChanged();
}

void BleController::clearSampleQueues() {
  ppgQueue.clear();
  accQueue.clear();
  gyroQueue.clear();
  magQueue.clear();
}

void BleController::_handleIncomingData(const QString& characteristicUuid,
                                        const QByteArray& value) {
  // decodeFrame yields battery or data, or neither for another characteristic or a short value;
  // neither leaves every queue untouched.
  const DecodedFrame frame = decodeFrame(characteristicUuid, value);
  if (frame.battery) {
    // The change signal fires only when the level differs, but every battery frame is queued.
    if (lastBatteryLevel_ != frame.battery->level) {
      lastBatteryLevel_ = frame.battery->level;
      emit lastBatteryLevelChanged();
    }
    batteryLevelQueue.push_back(frame.battery->level);
    batteryStatusQueue.push_back(frame.battery->status);
    // The battery queues have their own smaller bound, so the 601st battery frame evicts the
    // first.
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
