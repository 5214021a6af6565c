#pragma once
// A scripted Bluetooth LE central for controller tests: every operation takes a little virtual
// time, is written to a log, and fails when the script says so.

#include <QHash>
#include <QStringList>

#include <memory>
#include <optional>

#include "bluetooth/ble_central.h"
#include "core/virtual_scheduler.h"

namespace testsupport {

class FakeBleCentral final : public BleCentral {
  Q_OBJECT
 public:
  explicit FakeBleCentral(VirtualScheduler& scheduler, QObject* parent = nullptr);

  BleAdapterState adapterState() const override { return adapter; }
  QCoro::Task<> startScan(QStringList serviceUuids) override;
  void stopScan() override;
  QCoro::Task<> connectDevice(QString deviceId) override;
  QCoro::Task<> disconnectDevice(QString deviceId) override;
  QCoro::Task<QList<GattService>> discoverServices(QString deviceId) override;
  QCoro::Task<> setNotifiable(QString deviceId, QString serviceUuid,
                              QString characteristicUuid) override;
  QCoro::Task<> writeValue(QString deviceId, QString serviceUuid, QString characteristicUuid,
                           QByteArray value) override;

  // Script.
  BleAdapterState adapter = BleAdapterState::poweredOn;
  QList<GattService> services;
  // Error texts by operation: "startScan", "connect", "disconnect", "discover", "write",
  // "notify <characteristic uuid as reported>".
  QHash<QString, QString> failures;
  bool reportConnection = true;  // a successful connect reports connected = true
  int operationMs = 10;

  // What happened: "startScan <uuids>", "stopScan", "connect ID", "disconnect ID",
  // "discover ID", "begin notify SVC CHR", "end notify SVC CHR", "write SVC CHR <hex>".
  QStringList log;
  QList<QByteArray> written;
  QStringList scanFilter;

  // Platform callbacks, as the radio would deliver them.
  void report(const QString& id, std::optional<QString> name) {
    emit deviceFound(SensorDevice{id, std::move(name)});
  }
  void reportConnectionChange(const QString& id, bool connected) {
    emit connectionChanged(id, connected, QString());
  }
  void notify(const QString& characteristicUuid, const QByteArray& value) {
    emit valueChanged(QStringLiteral("any"), characteristicUuid, value);
  }

 private:
  void failIfScripted(const QString& operation) const;
  VirtualScheduler& scheduler_;
};

// A sensor's usual GATT layout, with the letter cases of a real stack.
QList<GattService> sensorLikeServices();

// Runs a task to completion in the background; `*done` becomes true when it finished.
std::shared_ptr<bool> startTask(QCoro::Task<> task);
template <class T>
std::shared_ptr<std::optional<T>> startTask(QCoro::Task<T> task);

// Captures diagnostic lines while alive.
class DiagCapture {
 public:
  DiagCapture();
  ~DiagCapture();
  QStringList lines;
  bool contains(const QString& line) const { return lines.contains(line); }
  bool anyStartsWith(const QString& prefix) const;
};

// --- implementation of the template ---
namespace detail {
template <class T>
QCoro::Task<> storeResult(QCoro::Task<T> task, std::shared_ptr<std::optional<T>> out) {
  *out = co_await std::move(task);
}
}  // namespace detail

template <class T>
std::shared_ptr<std::optional<T>> startTask(QCoro::Task<T> task) {
  auto out = std::make_shared<std::optional<T>>();
  detail::storeResult(std::move(task), out);
  return out;
}

}  // namespace testsupport
