#pragma once
// Choosing the central the application talks to: the real radio, optionally joined by the
// simulated sensor (--simulate), and finding a sensor by name or identifier.

#include <QHash>
#include <QPointer>

#include <memory>
#include <optional>

#include "bluetooth/ble_central.h"
#include "core/scheduler.h"

class BleController;
class SimulatedSensor;
struct SimulatedSensorConfig;

// The real radio and a software sensor as one central: scans run on both, and every other
// operation goes to whichever reported the device. A failing radio does not stop the
// software sensor from being found.
class MergedSensorCentral final : public BleCentral {
  Q_OBJECT
 public:
  // Takes ownership of both (they become children).
  MergedSensorCentral(BleCentral* radio, BleCentral* software, QObject* parent = nullptr);

  BleCentral* radio() const { return radio_; }
  BleCentral* software() const { return software_; }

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

 private:
  void forward(BleCentral* from);
  BleCentral* owner(const QString& deviceId) const;

  BleCentral* radio_;
  BleCentral* software_;
  QHash<QString, BleCentral*> owners_;
};

// The real radio; with `simulate` also the simulated sensor "Senvix-PPG-SIM".
std::unique_ptr<BleCentral> makeSensorCentral(Scheduler& scheduler, bool simulate);
std::unique_ptr<BleCentral> makeSensorCentral(Scheduler& scheduler, bool simulate,
                                              const SimulatedSensorConfig& config);
// The simulated sensor inside a central made above (or the central itself), else nullptr.
SimulatedSensor* findSimulatedSensor(BleCentral* central);

// The central that BleController instances created without one use. Not owned.
BleCentral* defaultSensorCentral();
void setDefaultSensorCentral(BleCentral* central);
// Start-up: makes the application's central (see makeSensorCentral), keeps it for the life of
// the process (a child of the application object) and installs it as the default.
BleCentral* installDefaultSensorCentral(Scheduler& scheduler, bool simulate);

// A listed device by identifier (exact, case-insensitive), else by name (exact,
// case-insensitive), else the only device whose name contains the text.
std::optional<SensorDevice> matchSensor(const QList<SensorDevice>& devices,
                                        const QString& nameOrId);
// Scans with `controller` until a device matches or `timeout` passes. Leaves the scan running
// (the controller stops it when closed).
QCoro::Task<std::optional<SensorDevice>> findSensor(BleController& controller, Scheduler& scheduler,
                                                    QString nameOrId, Scheduler::Duration timeout);
