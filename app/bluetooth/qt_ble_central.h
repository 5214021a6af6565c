#pragma once
// The real radio: Bluetooth LE through Qt Bluetooth. The only class that touches Qt Bluetooth.
// Without an adapter every operation fails at once with the platform's text ("Cannot find
// valid Bluetooth adapter") and the adapter state reads `unavailable`.

#include <QHash>
#include <QPointer>

#include "bluetooth/ble_central.h"
#include "core/scheduler.h"

class QBluetoothDeviceDiscoveryAgent;
#include <QBluetoothDeviceInfo>
class QBluetoothLocalDevice;
class QLowEnergyController;
class QLowEnergyService;

class QtBleCentral final : public BleCentral {
  Q_OBJECT
 public:
  explicit QtBleCentral(Scheduler& scheduler, QObject* parent = nullptr);
  ~QtBleCentral() override;

  BleAdapterState adapterState() const override;
  QCoro::Task<> startScan(QStringList serviceUuids) override;
  void stopScan() override;
  QCoro::Task<> connectDevice(QString deviceId) override;
  QCoro::Task<> disconnectDevice(QString deviceId) override;
  QCoro::Task<QList<GattService>> discoverServices(QString deviceId) override;
  QCoro::Task<> setNotifiable(QString deviceId, QString serviceUuid,
                              QString characteristicUuid) override;
  QCoro::Task<> writeValue(QString deviceId, QString serviceUuid, QString characteristicUuid,
                           QByteArray value) override;

  // Upper bounds for platform operations that might never answer.
  static constexpr Scheduler::Duration kConnectTimeout{20000};
  static constexpr Scheduler::Duration kDiscoveryTimeout{30000};
  static constexpr Scheduler::Duration kRequestTimeout{10000};

 private:
  struct Link {
    QPointer<QLowEnergyController> controller;
    QHash<QString, QPointer<QLowEnergyService>> services;  // by lower-case UUID
  };

  void onDeviceReport(const QBluetoothDeviceInfo& info);
  // Follows the adapter being switched on and off (the availability callback).
  void watchAdapter();
  void setAdapterState(BleAdapterState state);
  Link* link(const QString& deviceId);
  QLowEnergyService* service(const QString& deviceId, const QString& serviceUuid);
  void dropLink(const QString& deviceId);

  Scheduler& scheduler_;
  QBluetoothDeviceDiscoveryAgent* agent_ = nullptr;
  QBluetoothLocalDevice* localDevice_ = nullptr;
  QStringList scanFilter_;  // lower case
  bool scanStarting_ = false;
  QHash<QString, QBluetoothDeviceInfo> seen_;
  QHash<QString, Link> links_;
  mutable BleAdapterState adapterState_ = BleAdapterState::unknown;
};
