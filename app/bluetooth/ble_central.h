#pragma once
// The Bluetooth LE central operations the sensor link relies on. BleController talks only to
// this interface; the real radio (QtBleCentral), the simulated sensor and the replay of a
// recording implement it. Asynchronous operations complete on the event loop and fail by
// throwing BleError.

#include <QByteArray>
#include <QList>
#include <QMetaType>
#include <QObject>
#include <QString>
#include <QStringList>

#include <QCoro/QCoroTask>

#include <optional>
#include <stdexcept>

// A peripheral as a scan reports it.
struct SensorDevice {
  QString deviceId;
  std::optional<QString> name;  // none when it advertises no name

  QString nameText() const { return name.value_or(QString()); }
  bool operator==(const SensorDevice&) const = default;
};

enum class CharacteristicProperty : unsigned {
  read = 1u << 0,
  writeWithoutResponse = 1u << 1,
  write = 1u << 2,
  notify = 1u << 3,
  indicate = 1u << 4,
};

struct GattCharacteristic {
  QString uuid;  // as the platform reports it (any letter case)
  unsigned properties = 0;

  bool has(CharacteristicProperty p) const { return (properties & static_cast<unsigned>(p)) != 0; }
  bool canNotify() const {
    return has(CharacteristicProperty::notify) || has(CharacteristicProperty::indicate);
  }
};

struct GattService {
  QString uuid;  // as the platform reports it (any letter case)
  QList<GattCharacteristic> characteristics;
};

enum class BleAdapterState { unknown, poweredOn, poweredOff, unavailable };

// "unknown", "poweredOn", "poweredOff", "unavailable".
QString bleAdapterStateName(BleAdapterState state);

// The failure of a central operation; what() is the platform's text.
class BleError : public std::runtime_error {
 public:
  explicit BleError(const QString& message) : std::runtime_error(message.toStdString()) {}
  QString message() const { return QString::fromStdString(what()); }
};

class BleCentral : public QObject {
  Q_OBJECT
 public:
  using QObject::QObject;
  ~BleCentral() override = default;

  virtual BleAdapterState adapterState() const = 0;

  // Scan results only for devices that advertise one of `serviceUuids`; runs until stopScan.
  virtual QCoro::Task<> startScan(QStringList serviceUuids) = 0;
  virtual void stopScan() = 0;
  // Completes when the attempt has ended; throws when it did not succeed.
  virtual QCoro::Task<> connectDevice(QString deviceId) = 0;
  virtual QCoro::Task<> disconnectDevice(QString deviceId) = 0;
  virtual QCoro::Task<QList<GattService>> discoverServices(QString deviceId) = 0;
  // Notifications of that characteristic then arrive as valueChanged.
  virtual QCoro::Task<> setNotifiable(QString deviceId, QString serviceUuid,
                                      QString characteristicUuid) = 0;
  // A write with response; throws when the peripheral did not accept it.
  virtual QCoro::Task<> writeValue(QString deviceId, QString serviceUuid,
                                   QString characteristicUuid, QByteArray value) = 0;

 signals:
  void adapterStateChanged(BleAdapterState state);
  // Every advertisement report while scanning, possibly repeatedly for one device.
  void deviceFound(const SensorDevice& device);
  // Every connection state change; `error` is empty unless the link was lost by a failure.
  void connectionChanged(const QString& deviceId, bool connected, const QString& error);
  // Every notification, in order.
  void valueChanged(const QString& deviceId, const QString& characteristicUuid,
                    const QByteArray& value);
};

Q_DECLARE_METATYPE(SensorDevice)
Q_DECLARE_METATYPE(BleAdapterState)
