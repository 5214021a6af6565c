/*
 * Builds the central the application talks to and routes calls across two backends.
 * MergedSensorCentral wraps a radio central and a software central. Both get each scan, and each
 * deviceFound records in owners_ which backend reported that identifier. Connect, discovery,
 * subscription and writes then go only to that backend, so a device must have been reported by a
 * scan before it can be used. makeSensorCentral picks the plain radio or the merged pair,
 * findSimulatedSensor digs the simulated sensor back out, and matchSensor and findSensor choose a
 * device from scan results by text.
 */
#include "bluetooth/sensor_central.h"

#include <QCoreApplication>
#include <QPointer>

#include "bluetooth/ble_controller.h"
#include "bluetooth/qt_ble_central.h"
#include "bluetooth/simulated_sensor.h"
#include "core/diag.h"

MergedSensorCentral::MergedSensorCentral(BleCentral* radio, BleCentral* software, QObject* parent)
    : BleCentral(parent), radio_(radio), software_(software) {
  // Reparenting makes both backends children, so they are deleted with the merged central and
  // radio_ and software_ stay valid for its whole life.
  radio_->setParent(this);
  software_->setParent(this);
  forward(radio_);
  forward(software_);
}

void MergedSensorCentral::forward(BleCentral* from) {
  // Only the radio's adapter state is passed on; the software backend's state changes are dropped,
  // matching adapterState(), which is fixed at poweredOn.
  connect(from, &BleCentral::adapterStateChanged, this, [this, from](BleAdapterState s) {
    if (from == radio_) emit adapterStateChanged(s);
  });
  connect(from, &BleCentral::deviceFound, this, [this, from](const SensorDevice& d) {
    // If both backends report the same identifier, the later report overwrites the entry, so the
    // last reporter receives the calls.
    owners_.insert(d.deviceId, from);
    emit deviceFound(d);
  });
  connect(from, &BleCentral::connectionChanged, this, &BleCentral::connectionChanged);
  connect(from, &BleCentral::valueChanged, this, &BleCentral::valueChanged);
}

BleCentral* MergedSensorCentral::owner(const QString& deviceId) const {
  BleCentral* c = owners_.value(deviceId);
  // Every routed call except disconnect fails here for an identifier no scan has reported.
  if (!c) throw BleError(QStringLiteral("Device %1 not found").arg(deviceId));
  return c;
}

// The software sensor is always there, so the merged central counts as powered on.
BleAdapterState MergedSensorCentral::adapterState() const {
  return BleAdapterState::poweredOn;
}

QCoro::Task<> MergedSensorCentral::startScan(QStringList serviceUuids) {
  // The software scan runs first and is not guarded, so its error propagates and the radio scan is
  // not tried. A radio error is only logged, so the software sensor still scans.
  co_await software_->startScan(serviceUuids);
  try {
    co_await radio_->startScan(serviceUuids);
  } catch (const BleError& e) {
    diag(QStringLiteral("Scan error: ") + e.message() +
         QStringLiteral(" (only the simulated sensor is scanned)"));
  }
}

void MergedSensorCentral::stopScan() {
  radio_->stopScan();
  software_->stopScan();
}

QCoro::Task<> MergedSensorCentral::connectDevice(QString deviceId) {
  co_await owner(deviceId)->connectDevice(deviceId);
}

QCoro::Task<> MergedSensorCentral::disconnectDevice(QString deviceId) {
  // Disconnecting an unknown identifier is a silent no-op rather than the error that owner()
  // raises.
  BleCentral* c = owners_.value(deviceId);
  if (c) co_await c->disconnectDevice(deviceId);
}

QCoro::Task<QList<GattService>> MergedSensorCentral::discoverServices(QString deviceId) {
  co_return co_await owner(deviceId)->discoverServices(deviceId);
}

QCoro::Task<> MergedSensorCentral::setNotifiable(QString deviceId, QString serviceUuid,
                                                 QString characteristicUuid) {
  co_await owner(deviceId)->setNotifiable(deviceId, serviceUuid, characteristicUuid);
}

QCoro::Task<> MergedSensorCentral::writeValue(QString deviceId, QString serviceUuid,
                                              QString characteristicUuid, QByteArray value) {
  co_await owner(deviceId)->writeValue(deviceId, serviceUuid, characteristicUuid, value);
}

std::unique_ptr<BleCentral> makeSensorCentral(Scheduler& scheduler, bool simulate) {
  return makeSensorCentral(scheduler, simulate, SimulatedSensorConfig{});
}

std::unique_ptr<BleCentral> makeSensorCentral(Scheduler& scheduler, bool simulate,
                                              const SimulatedSensorConfig& config) {
  auto radio = std::make_unique<QtBleCentral>(scheduler);
  // Without simulation the radio alone is returned, so findSimulatedSensor gives nullptr for it.
  if (!simulate) return radio;
  auto sim = std::make_unique<SimulatedSensor>(scheduler, config);
  // release() hands both objects to the merged central, whose constructor makes them its children.
  return std::make_unique<MergedSensorCentral>(radio.release(), sim.release());
}

SimulatedSensor* findSimulatedSensor(BleCentral* central) {
  // The software side is searched before the radio side, and the recursion also reaches a merged
  // central nested inside another.
  if (auto* sim = qobject_cast<SimulatedSensor*>(central)) return sim;
  if (auto* merged = qobject_cast<MergedSensorCentral*>(central)) {
    if (auto* sim = findSimulatedSensor(merged->software())) return sim;
    return findSimulatedSensor(merged->radio());
  }
  return nullptr;
}

namespace {
QPointer<BleCentral>& defaultCentral() {
  // A QPointer becomes null when its object is destroyed, so defaultSensorCentral() returns
  // nullptr rather than a dangling pointer once the central is gone.
  static QPointer<BleCentral> central;
  return central;
}
}  // namespace

BleCentral* defaultSensorCentral() {
  return defaultCentral();
}
void setDefaultSensorCentral(BleCentral* central) {
  defaultCentral() = central;
}

std::optional<SensorDevice> matchSensor(const QList<SensorDevice>& devices,
                                        const QString& nameOrId) {
  const QString wanted = nameOrId.trimmed();
  // Blank or whitespace-only text matches nothing, even though an empty string would be contained
  // in every name.
  if (wanted.isEmpty()) return std::nullopt;
  for (const SensorDevice& d : devices) {
    if (d.deviceId.compare(wanted, Qt::CaseInsensitive) == 0) return d;
  }
  for (const SensorDevice& d : devices) {
    if (d.nameText().compare(wanted, Qt::CaseInsensitive) == 0) return d;
  }
  std::optional<SensorDevice> only;
  // Example: with names "Senvix-PPG-SIM" and "Senvix-PPG-2", "ppg" is contained in both and gives
  // nullopt, while "sim" gives the first.
  for (const SensorDevice& d : devices) {
    if (!d.nameText().contains(wanted, Qt::CaseInsensitive)) continue;
    if (only) return std::nullopt;  // ambiguous
    only = d;
  }
  return only;
}

QCoro::Task<std::optional<SensorDevice>> findSensor(BleController& controller, Scheduler& scheduler,
                                                    QString nameOrId, Scheduler::Duration timeout) {
  // The QPointer ends the loop with nullopt if the controller is destroyed while this coroutine
  // waits.
  QPointer<BleController> self(&controller);
  co_await controller.startScan();
  // The deadline is in scheduler time, so virtual time drives it. Example: elapsed 1000 ms and a
  // timeout of 3000 ms give a deadline of 4000, polled every 50 ms. Even a zero timeout checks the
  // device list once.
  const std::int64_t deadline = scheduler.elapsedMs() + timeout.count();
  while (self) {
    if (auto found = matchSensor(self->deviceList(), nameOrId)) co_return found;
    if (scheduler.elapsedMs() >= deadline) break;
    co_await scheduler.delay(Scheduler::Duration(50));
  }
  co_return std::nullopt;
}
