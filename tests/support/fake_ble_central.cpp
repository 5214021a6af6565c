/*
 * Stands in for the Bluetooth LE central in tests. Each async operation first appends a line to
 * `log`, then waits `operationMs` on the virtual scheduler, so a test only sees it finish by
 * advancing virtual time. Once the wait ends, a matching entry in `failures` makes the call throw
 * instead of finishing. The free helpers run coroutines in the background and record their outcome
 * in shared flags, and `DiagCapture` collects diagnostic lines for as long as it lives.
 */
#include "support/fake_ble_central.h"

#include "core/diag.h"

namespace testsupport {

FakeBleCentral::FakeBleCentral(VirtualScheduler& scheduler, QObject* parent)
    : BleCentral(parent), scheduler_(scheduler) {}

// The key is the operation name the caller builds. A match throws `BleError` carrying the scripted
// text, and the entry stays in place, so every later call fails the same way.
void FakeBleCentral::failIfScripted(const QString& operation) const {
  if (failures.contains(operation)) throw BleError(failures.value(operation));
}

// The filter and the log line are recorded before the failure check, so a failed scan still shows
// up in both. Scanning takes no virtual time.
QCoro::Task<> FakeBleCentral::startScan(QStringList serviceUuids) {
  scanFilter = serviceUuids;
  log << QStringLiteral("startScan ") + serviceUuids.join(QLatin1Char(' '));
  failIfScripted(QStringLiteral("startScan"));
  co_return;
}

void FakeBleCentral::stopScan() {
  log << QStringLiteral("stopScan");
}

// The log line comes first, so a connect that is still waiting or that fails is already visible.
// The `connectionChanged(true)` signal is sent only after a successful wait and only when
// `reportConnection` is set, which lets a test leave a connect unconfirmed.
QCoro::Task<> FakeBleCentral::connectDevice(QString deviceId) {
  log << QStringLiteral("connect ") + deviceId;
  co_await scheduler_.delay(std::chrono::milliseconds(operationMs));
  failIfScripted(QStringLiteral("connect"));
  if (reportConnection) emit connectionChanged(deviceId, true, QString());
}

// Unlike connect, a successful disconnect always reports `connected = false`.
QCoro::Task<> FakeBleCentral::disconnectDevice(QString deviceId) {
  log << QStringLiteral("disconnect ") + deviceId;
  co_await scheduler_.delay(std::chrono::milliseconds(operationMs));
  failIfScripted(QStringLiteral("disconnect"));
  emit connectionChanged(deviceId, false, QString());
}

// Returns `services` as it stands when the delay ends, so a test may change the layout while
// discovery is still pending.
QCoro::Task<QList<GattService>> FakeBleCentral::discoverServices(QString deviceId) {
  log << QStringLiteral("discover ") + deviceId;
  co_await scheduler_.delay(std::chrono::milliseconds(operationMs));
  failIfScripted(QStringLiteral("discover"));
  co_return services;
}

// The failure key is "notify " plus the characteristic UUID exactly as passed, so letter case
// matters. A "begin notify" line with no matching "end notify" marks a call that failed or is
// still pending.
QCoro::Task<> FakeBleCentral::setNotifiable(QString, QString serviceUuid,
                                            QString characteristicUuid) {
  const QString what = serviceUuid + QLatin1Char(' ') + characteristicUuid;
  log << QStringLiteral("begin notify ") + what;
  co_await scheduler_.delay(std::chrono::milliseconds(operationMs));
  failIfScripted(QStringLiteral("notify ") + characteristicUuid);
  log << QStringLiteral("end notify ") + what;
}

// The failure check runs before logging here, so a failed write adds neither a log line nor an
// entry in `written`.
QCoro::Task<> FakeBleCentral::writeValue(QString, QString serviceUuid, QString characteristicUuid,
                                         QByteArray value) {
  co_await scheduler_.delay(std::chrono::milliseconds(operationMs));
  failIfScripted(QStringLiteral("write"));
  log << QStringLiteral("write %1 %2 %3")
             .arg(serviceUuid, characteristicUuid, QString::fromLatin1(value.toHex()));
  written << value;
}

// The property flags are combined as unsigned bit masks. For example `read | notify` marks a
// characteristic that supports both.
QList<GattService> sensorLikeServices() {
  const unsigned notify = static_cast<unsigned>(CharacteristicProperty::notify);
  const unsigned indicate = static_cast<unsigned>(CharacteristicProperty::indicate);
  const unsigned read = static_cast<unsigned>(CharacteristicProperty::read);
  const unsigned write = static_cast<unsigned>(CharacteristicProperty::write);
  return {
      {QStringLiteral("00001801-0000-1000-8000-00805f9b34fb"),
       {{QStringLiteral("00002a05-0000-1000-8000-00805f9b34fb"), indicate}}},
      {QStringLiteral("6E400001-B5A3-F393-E0A9-E50E24DCCA9E"),
       {{QStringLiteral("6E400002-B5A3-F393-E0A9-E50E24DCCA9E"), write},
        {QStringLiteral("6E400003-B5A3-F393-E0A9-E50E24DCCA9E"), notify}}},
      {QStringLiteral("00001000-0000-1000-8000-00805f9b34fb"),
       {{QStringLiteral("00001100-0000-1000-8000-00805f9b34fb"), read | notify},
        {QStringLiteral("00001101-0000-1000-8000-00805f9b34fb"), notify}}},
      {QStringLiteral("0000180F-0000-1000-8000-00805F9B34FB"),
       {{QStringLiteral("00002A19-0000-1000-8000-00805F9B34FB"), read | indicate}}},
  };
}

namespace {
// `done` is set only after the awaited task returns normally. If the task throws, the exception
// leaves this coroutine and the flag stays false.
QCoro::Task<> markDone(QCoro::Task<> task, std::shared_ptr<bool> done) {
  co_await std::move(task);
  *done = true;
}
}  // namespace

// The coroutine returned by `markDone` is not kept. The shared flag is what lets the caller poll
// for completion after this function returns.
std::shared_ptr<bool> startTask(QCoro::Task<> task) {
  auto done = std::make_shared<bool>(false);
  markDone(std::move(task), done);
  return done;
}

// The sink lambda captures `this`, so the capture must not outlive the object.
DiagCapture::DiagCapture() {
  setDiagSink([this](const QString& line) { lines << line; });
}
// Installing an empty sink means no later diagnostic line reaches the lambda that points at this
// destroyed object.
DiagCapture::~DiagCapture() {
  setDiagSink({});
}

// Does a linear scan that stops at the first line with the prefix. It returns false when nothing
// has been captured.
bool DiagCapture::anyStartsWith(const QString& prefix) const {
  for (const QString& l : lines) {
    if (l.startsWith(prefix)) return true;
  }
  return false;
}

}  // namespace testsupport
