/*
 * Implements a peripheral in software behind the central interface, timed entirely by the
 * Scheduler. startScan arms an advertising timer that emits deviceFound. connectDevice waits the
 * connect delay and then asks refuseConnection. discoverServices, setNotifiable and writeValue
 * each wait a short delay and re-check the link afterwards. Subscribing to the data characteristic
 * starts a chain of randomly spaced bursts whose notifications the subclass's produceFrames fills,
 * and dropConnection is where link state is torn down.
 */
#include "bluetooth/software_sensor.h"

#include <QPointer>

#include <chrono>
#include <cmath>

#include "bluetooth/ble_uuids.h"

namespace {

Scheduler::Duration ms(double seconds) {
  // Rounds to the nearest millisecond, so 0.05 s becomes 50 ms.
  return Scheduler::Duration(static_cast<std::int64_t>(std::llround(seconds * 1000.0)));
}

bool sameUuid(const QString& a, const char* b) {
  // Only the first argument is lower-cased, so the constant side must already be lower case to
  // match.
  return a.toLower() == QLatin1String(b);
}

}  // namespace

SoftwareSensor::SoftwareSensor(Scheduler& scheduler, SoftwarePeripheral peripheral, QObject* parent)
    : BleCentral(parent),
      scheduler_(scheduler),
      peripheral_(std::move(peripheral)),
      random_(peripheral_.seed * 7 + 5),
      originMs_(scheduler.elapsedMs()) {}

SoftwareSensor::~SoftwareSensor() {
  scheduler_.cancel(advertiseTimer_);
  scheduler_.cancel(burstTimer_);
}

double SoftwareSensor::modelTimeSeconds() const {
  return static_cast<double>(scheduler_.elapsedMs() - originMs_) / 1000.0;
}

QList<GattService> SoftwareSensor::sensorServices() {
  using P = CharacteristicProperty;
  // ORs the listed property flags into one bitmask.
  auto props = [](std::initializer_list<P> ps) {
    unsigned v = 0;
    for (P p : ps) v |= static_cast<unsigned>(p);
    return v;
  };
  return {
      {QStringLiteral("00001800-0000-1000-8000-00805f9b34fb"),
       {{QStringLiteral("00002a00-0000-1000-8000-00805f9b34fb"), props({P::read})}}},
      {QStringLiteral("6E400001-B5A3-F393-E0A9-E50E24DCCA9E"),
       {{QStringLiteral("6E400002-B5A3-F393-E0A9-E50E24DCCA9E"),
         props({P::write, P::writeWithoutResponse})},
        {QStringLiteral("6E400003-B5A3-F393-E0A9-E50E24DCCA9E"), props({P::notify})}}},
      {QStringLiteral("00001000-0000-1000-8000-00805f9b34fb"),
       {{QStringLiteral("00001100-0000-1000-8000-00805f9b34fb"), props({P::read, P::notify})}}},
      {QStringLiteral("0000180F-0000-1000-8000-00805F9B34FB"),
       {{QStringLiteral("00002A19-0000-1000-8000-00805F9B34FB"), props({P::read, P::notify})}}},
  };
}

QCoro::Task<> SoftwareSensor::startScan(QStringList serviceUuids) {
  // An empty filter accepts any scan; otherwise one of the three listed service UUIDs must be in
  // it. A second scan while the timer runs changes nothing.
  bool advertised = serviceUuids.isEmpty();
  for (const QString& u : serviceUuids) {
    advertised = advertised || sameUuid(u, kUartServiceUuid) || sameUuid(u, kDataServiceUuid) ||
                 sameUuid(u, kBatteryServiceUuid);
  }
  if (!advertised || advertiseTimer_ != 0) co_return;
  // The first report comes soon after the scan starts, then one per advertising interval.
  advertiseTimer_ = scheduler_.every(ms(peripheral_.advertiseIntervalSeconds), [this]() {
    if (!connected_ && inReach()) emit deviceFound(device());
  });
  QPointer<SoftwareSensor> self(this);
  scheduler_.after(ms(0.05), [self]() {
    // The advertiseTimer_ test means a scan stopped within the first 50 ms reports nothing.
    if (self && self->advertiseTimer_ != 0 && !self->connected_ && self->inReach())
      emit self->deviceFound(self->device());
  });
  co_return;
}

void SoftwareSensor::stopScan() {
  scheduler_.cancel(advertiseTimer_);
  advertiseTimer_ = 0;
}

QCoro::Task<> SoftwareSensor::connectDevice(QString deviceId) {
  if (deviceId != peripheral_.deviceId) {
    throw BleError(QStringLiteral("Device %1 not found").arg(deviceId));
  }
  // Connecting while already connected is a no-op, but a second attempt during the delay throws.
  if (connected_) co_return;
  if (connecting_) throw BleError(QStringLiteral("Connection attempt already in progress"));
  connecting_ = true;
  QPointer<SoftwareSensor> self(this);
  co_await scheduler_.delay(ms(peripheral_.connectDelaySeconds));
  // The sensor may have been deleted during the delay, so members are touched only after this
  // check.
  if (!self) throw BleError(QStringLiteral("Peripheral gone"));
  // The flag is cleared before the refusal check so that a refused attempt can be retried.
  connecting_ = false;
  if (auto refusal = refuseConnection()) throw BleError(*refusal);
  connected_ = true;
  // onConnected runs before the signal so subclass state, such as battery timing, is ready when
  // receivers react.
  onConnected(modelTimeSeconds());
  emit connectionChanged(peripheral_.deviceId, true, QString());
}

QCoro::Task<> SoftwareSensor::disconnectDevice(QString deviceId) {
  if (deviceId != peripheral_.deviceId || !connected_) co_return;
  QPointer<SoftwareSensor> self(this);
  co_await scheduler_.delay(ms(0.02));
  // The link may have dropped during the delay, and this check avoids acting on it again.
  if (self && self->connected_) self->dropConnection(QString());
}

void SoftwareSensor::dropConnection(const QString& reason) {
  if (!connected_) return;
  connected_ = false;
  // Subscriptions, the burst timer and PPG streaming are all reset, so after reconnecting a client
  // must subscribe and enable streaming again.
  subscribed_.clear();
  scheduler_.cancel(burstTimer_);
  burstTimer_ = 0;
  if (ppgEnabled_) {
    ppgEnabled_ = false;
    onPpgEnabledChanged(false, modelTimeSeconds());
  }
  emit connectionChanged(peripheral_.deviceId, false, reason);
}

void SoftwareSensor::requireConnected(const QString& deviceId) const {
  if (deviceId != peripheral_.deviceId || !connected_) {
    throw BleError(QStringLiteral("Device %1 is not connected").arg(deviceId));
  }
}

QCoro::Task<QList<GattService>> SoftwareSensor::discoverServices(QString deviceId) {
  requireConnected(deviceId);
  QPointer<SoftwareSensor> self(this);
  co_await scheduler_.delay(ms(peripheral_.discoveryDelaySeconds));
  if (!self) throw BleError(QStringLiteral("Peripheral gone"));
  // The check is repeated because the link may have dropped while discovery was waiting.
  requireConnected(deviceId);
  co_return sensorServices();
}

bool SoftwareSensor::isSubscribed(const QString& characteristicUuid) const {
  return subscribed_.contains(characteristicUuid.toLower());
}

QCoro::Task<> SoftwareSensor::setNotifiable(QString deviceId, QString serviceUuid,
                                            QString characteristicUuid) {
  requireConnected(deviceId);
  const GattCharacteristic* found = nullptr;
  const QList<GattService> services = sensorServices();
  for (const GattService& s : services) {
    // Matching ignores case on both sides; found points into the local services list, which
    // outlives every use of it here.
    if (s.uuid.toLower() != serviceUuid.toLower()) continue;
    for (const GattCharacteristic& c : s.characteristics) {
      if (c.uuid.toLower() == characteristicUuid.toLower()) found = &c;
    }
  }
  if (!found) throw BleError(QStringLiteral("Characteristic %1 not found").arg(characteristicUuid));
  if (!found->canNotify()) {
    throw BleError(QStringLiteral("Characteristic %1 does not notify").arg(characteristicUuid));
  }
  QPointer<SoftwareSensor> self(this);
  co_await scheduler_.delay(ms(0.01));  // the CCCD write
  if (!self) throw BleError(QStringLiteral("Peripheral gone"));
  requireConnected(deviceId);
  subscribed_.insert(characteristicUuid.toLower());
  // Only the data characteristic starts bursts; other subscriptions are just recorded.
  // scheduleBurst ignores the call if a burst is already pending.
  if (sameUuid(characteristicUuid, kDataCharacteristicUuid)) scheduleBurst();
}

QCoro::Task<> SoftwareSensor::writeValue(QString deviceId, QString serviceUuid,
                                         QString characteristicUuid, QByteArray value) {
  requireConnected(deviceId);
  // The UART write characteristic is the only writable target.
  if (!sameUuid(serviceUuid, kUartServiceUuid) ||
      !sameUuid(characteristicUuid, kUartWriteCharacteristicUuid)) {
    throw BleError(QStringLiteral("Write not permitted on %1").arg(characteristicUuid));
  }
  QPointer<SoftwareSensor> self(this);
  co_await scheduler_.delay(ms(0.005));  // the write response
  if (!self) throw BleError(QStringLiteral("Peripheral gone"));
  requireConnected(deviceId);
  const QString text = QString::fromLatin1(value);
  // Example: "set ppg_enable 1\nset bpm 72\n" yields two commands, and blank lines are skipped.
  for (const QString& line : text.split(QLatin1Char('\n'))) {
    const QString trimmed = line.trimmed();
    if (!trimmed.isEmpty()) handleCommandLine(trimmed);
  }
}

void SoftwareSensor::handleCommandLine(const QString& line) {
  receivedCommands_.append(line);
  // A long run gets a heart rate every second: keep the newest lines only.
  if (receivedCommands_.size() > kMaxReceivedCommands) receivedCommands_.removeFirst();
  const QStringList words = line.split(QLatin1Char(' '), Qt::SkipEmptyParts);
  // Every line is recorded, but only "set KEY ARG..." with at least one argument word acts. The
  // key is lower-cased, so "SET BPM 72" works.
  if (words.size() < 3 || words[0].compare(QLatin1String("set"), Qt::CaseInsensitive) != 0) return;
  const QString key = words[1].toLower();
  const QString arg = words.mid(2).join(QLatin1Char(' '));
  if (key == QLatin1String("ppg_enable")) {
    // Any argument other than "1" disables streaming.
    const bool enable = arg.trimmed() == QLatin1String("1");
    if (enable != ppgEnabled_) {
      ppgEnabled_ = enable;
      onPpgEnabledChanged(enable, modelTimeSeconds());
    }
  } else if (key == QLatin1String("ppg_brightness")) {
    bool ok = false;
    const int v = arg.toInt(&ok);
    // Out-of-range values are clamped, so 300 becomes 255; non-numbers are ignored.
    if (ok) brightness_ = std::clamp(v, 0, 255);
  } else if (key == QLatin1String("bpm")) {
    lastBpm_ = arg;
  } else if (key == QLatin1String("time")) {
    lastTime_ = arg;
  }
}

void SoftwareSensor::scheduleBurst() {
  if (burstTimer_ != 0) return;
  // With the defaults, the wait is drawn between 30 and 50 ms.
  const double wait = random_.uniform(peripheral_.burstMinSeconds, peripheral_.burstMaxSeconds);
  burstTimer_ = scheduler_.after(ms(wait), [this]() {
    // Clearing the handle first lets burst() arm the next burst through scheduleBurst.
    burstTimer_ = 0;
    burst();
  });
}

void SoftwareSensor::burst() {
  // The chain ends here when the link is down or the data subscription is gone, because nothing is
  // rescheduled.
  if (!connected_ || !isSubscribed(QLatin1String(kDataCharacteristicUuid))) return;
  QList<QByteArray> frames;
  produceFrames(modelTimeSeconds(), frames);
  QPointer<SoftwareSensor> self(this);
  const QString id = peripheral_.deviceId;
  for (const QByteArray& f : frames) {
    emit valueChanged(id, QLatin1String(kDataCharacteristicUuid), f);
    if (!self || !connected_) return;  // a receiver may end the link
  }
  // The next burst is armed only after every frame has been delivered.
  scheduleBurst();
}
