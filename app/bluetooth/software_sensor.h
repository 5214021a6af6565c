#pragma once
// A sensor made of software, seen through the central interface: it advertises the sensor's
// three services, connects after a short delay, answers discovery with the sensor's GATT
// layout, takes subscriptions, obeys the text commands and delivers notifications in bursts
// the way BLE connection intervals do. Subclasses decide what the frames contain.

#include <QSet>
#include <QStringList>

#include <optional>

#include "bluetooth/ble_central.h"
#include "bluetooth/ppg_model.h"
#include "core/scheduler.h"

struct SoftwarePeripheral {
  QString name;
  QString deviceId;
  double connectDelaySeconds = 0.4;
  double discoveryDelaySeconds = 0.15;
  double advertiseIntervalSeconds = 0.2;
  // Notifications leave in bursts every 30-50 ms.
  double burstMinSeconds = 0.030;
  double burstMaxSeconds = 0.050;
  std::uint64_t seed = 1;

  static SoftwarePeripheral named(QString name, QString deviceId) {
    SoftwarePeripheral p;
    p.name = std::move(name);
    p.deviceId = std::move(deviceId);
    return p;
  }
};

class SoftwareSensor : public BleCentral {
  Q_OBJECT
 public:
  SoftwareSensor(Scheduler& scheduler, SoftwarePeripheral peripheral, QObject* parent = nullptr);
  ~SoftwareSensor() override;

  BleAdapterState adapterState() const override { return BleAdapterState::poweredOn; }
  QCoro::Task<> startScan(QStringList serviceUuids) override;
  void stopScan() override;
  QCoro::Task<> connectDevice(QString deviceId) override;
  QCoro::Task<> disconnectDevice(QString deviceId) override;
  QCoro::Task<QList<GattService>> discoverServices(QString deviceId) override;
  QCoro::Task<> setNotifiable(QString deviceId, QString serviceUuid,
                              QString characteristicUuid) override;
  QCoro::Task<> writeValue(QString deviceId, QString serviceUuid, QString characteristicUuid,
                           QByteArray value) override;

  SensorDevice device() const { return SensorDevice{peripheral_.deviceId, peripheral_.name}; }
  bool isScanning() const { return advertiseTimer_ != 0; }
  bool isConnected() const { return connected_; }
  bool isSubscribed(const QString& characteristicUuid) const;
  bool ppgEnabled() const { return ppgEnabled_; }
  int brightness() const { return brightness_; }
  // Every command line received, in order, trimmed ("set ppg_enable 1", "SET BPM 72", ...);
  // the newest kMaxReceivedCommands of them.
  static constexpr qsizetype kMaxReceivedCommands = 4096;
  const QStringList& receivedCommands() const { return receivedCommands_; }
  // The last "SET BPM n" and "SET TIME h:m" arguments, as sent.
  const std::optional<QString>& lastBpmCommand() const { return lastBpm_; }
  const std::optional<QString>& lastTimeCommand() const { return lastTime_; }
  // Seconds since the sensor was created: the time base of its frames and ground truth.
  double modelTimeSeconds() const;

  // The GATT layout it reports, with the letter cases real stacks mix.
  static QList<GattService> sensorServices();

  // Ends the link from the sensor's side, as a lost connection does.
  void dropConnection(const QString& reason);
  // Out of reach it neither advertises nor accepts connections (refuseConnection says why).
  virtual bool inReach() const { return true; }

 protected:
  // Appends the notifications due up to `nowSeconds` (model time) to `out`. Called on every
  // burst while the data characteristic is subscribed.
  virtual void produceFrames(double nowSeconds, QList<QByteArray>& out) = 0;
  // Streaming was switched on or off by command.
  virtual void onPpgEnabledChanged(bool enabled, double nowSeconds) = 0;
  virtual void onConnected(double /*nowSeconds*/) {}
  // Whether to accept a connection attempt; an error text refuses it.
  virtual std::optional<QString> refuseConnection() { return std::nullopt; }

  Scheduler& scheduler() const { return scheduler_; }
  SimRandom& random() { return random_; }

 private:
  void handleCommandLine(const QString& line);
  void scheduleBurst();
  void burst();
  void requireConnected(const QString& deviceId) const;

  Scheduler& scheduler_;
  SoftwarePeripheral peripheral_;
  SimRandom random_;
  std::int64_t originMs_;
  Scheduler::Handle advertiseTimer_ = 0;
  Scheduler::Handle burstTimer_ = 0;
  bool connected_ = false;
  bool connecting_ = false;
  QSet<QString> subscribed_;  // lower-case characteristic UUIDs
  bool ppgEnabled_ = false;
  int brightness_ = 255;
  QStringList receivedCommands_;
  std::optional<QString> lastBpm_;
  std::optional<QString> lastTime_;
};
