/*
 * Implements the BLE central on Qt Bluetooth: scanning through a discovery agent filtered by
 * advertised service UUIDs, connecting through one Link per device id that holds a controller and
 * its service objects, service discovery, subscription and writes. Each platform request becomes a
 * coroutine wait: signal handlers, connected through a throwaway context object, resolve or fail a
 * shared Completion, a TimeoutGuard fails it after a limit, and the awaiting coroutine then throws
 * BleError. dropLink removes a Link and deletes its objects later. After a connection succeeds, a
 * disconnected signal drops the link and emits connectionChanged. Adapter state is read lazily,
 * then updated from scan errors, controller errors and host-mode changes.
 */
#include "bluetooth/qt_ble_central.h"

#include <QBluetoothDeviceDiscoveryAgent>
#include <QBluetoothLocalDevice>
#include <QCoreApplication>
#include <QLowEnergyController>
#include <QLowEnergyService>
#include <QMetaEnum>

#include <coroutine>
#include <functional>
#include <memory>

#include "core/diag.h"

namespace {

// One pending platform answer: resolved or failed by signal handlers, awaited by a coroutine.
// The waiting coroutine resumes from the event loop, never inside the emitting Qt call.
class Completion {
 public:
  // An empty error string means success; finish keeps only the first outcome.
  void resolve() { finish(QString()); }
  // An empty message becomes "failed" so the failure is not read as success in await_resume.
  void fail(const QString& error) { finish(error.isEmpty() ? QStringLiteral("failed") : error); }

  auto operator co_await() const {
    struct Awaiter {
      std::shared_ptr<State> s;
      // Already finished, for example when connectToDevice failed synchronously before the
      // co_await, so the coroutine goes on without suspending.
      bool await_ready() const noexcept { return s->done; }
      void await_suspend(std::coroutine_handle<> h) { s->waiter = h; }
      void await_resume() const {
        // Turns a failure into a BleError thrown at the co_await, so callers use ordinary
        // try/catch.
        if (!s->error.isEmpty()) throw BleError(s->error);
      }
    };
    return Awaiter{s_};
  }

 private:
  // Shared by every copy of a Completion: lambdas capture `done` by value, yet they all settle
  // this one state.
  struct State {
    bool done = false;
    QString error;
    std::coroutine_handle<> waiter;
  };
  void finish(const QString& error) {
    // Idempotent. A timeout firing after success, or a second signal after an error, changes
    // nothing.
    if (s_->done) return;
    s_->done = true;
    s_->error = error;
    // Clearing the handle means it is resumed at most once. When no coroutine waits yet, nothing
    // is queued, and await_ready later sees `done`.
    if (auto h = std::exchange(s_->waiter, {})) {
      QMetaObject::invokeMethod(
          QCoreApplication::instance(), [h]() { h.resume(); }, Qt::QueuedConnection);
    }
  }
  std::shared_ptr<State> s_ = std::make_shared<State>();
};

// Fails `c` after `timeout` unless it finished; cancels itself with the guard.
struct TimeoutGuard {
  // Holds a copy of the Completion, so it shares state with the awaited one.
  TimeoutGuard(Scheduler& s, Scheduler::Duration timeout, Completion c, QString what)
      : scheduler(s) {
    handle =
        s.after(timeout, [c, what]() mutable { c.fail(QStringLiteral("%1 timed out").arg(what)); });
  }
  // Runs when the coroutine leaves the guard's scope, whether it returned or threw, so a finished
  // request leaves no timer behind.
  ~TimeoutGuard() { scheduler.cancel(handle); }
  Scheduler& scheduler;
  Scheduler::Handle handle;
};

// Falls back to the numeric value when the enum has no key.
template <class E>
QString enumName(E value) {
  const char* key = QMetaEnum::fromType<E>().valueToKey(static_cast<int>(value));
  return key ? QString::fromLatin1(key) : QString::number(static_cast<int>(value));
}

QString uuidText(const QBluetoothUuid& uuid) {
  return uuid.toString(QUuid::WithoutBraces);
}

QString deviceIdOf(const QBluetoothDeviceInfo& info) {
  // Linux and Windows identify LE devices by address, macOS only by a system UUID.
  if (!info.address().isNull()) return info.address().toString();
  return uuidText(QBluetoothUuid(info.deviceUuid()));
}

// Translates Qt property flags into CharacteristicProperty bits. For example, Read|Notify gives
// the read and notify bits. Qt flags not listed here are dropped.
unsigned propertiesOf(QLowEnergyCharacteristic::PropertyTypes p) {
  unsigned out = 0;
  if (p & QLowEnergyCharacteristic::Read)
    out |= static_cast<unsigned>(CharacteristicProperty::read);
  if (p & QLowEnergyCharacteristic::WriteNoResponse)
    out |= static_cast<unsigned>(CharacteristicProperty::writeWithoutResponse);
  if (p & QLowEnergyCharacteristic::Write)
    out |= static_cast<unsigned>(CharacteristicProperty::write);
  if (p & QLowEnergyCharacteristic::Notify)
    out |= static_cast<unsigned>(CharacteristicProperty::notify);
  if (p & QLowEnergyCharacteristic::Indicate)
    out |= static_cast<unsigned>(CharacteristicProperty::indicate);
  return out;
}

const QString kNoAdapter = QStringLiteral("Cannot find valid Bluetooth adapter");

// Starts a request on service `s` and waits until `confirmed` reports `item` back, the service
// fails, goes away with its link, or the request times out.
template <class Item>
QCoro::Task<> serviceRequest(Scheduler& scheduler, QLowEnergyService* s,
                             void (QLowEnergyService::*confirmed)(const Item&, const QByteArray&),
                             Item item, std::function<void()> start, QString what) {
  // The context owns every connection below. It dies with the coroutine frame, which disconnects
  // the handlers so later signals cannot touch a finished request.
  Completion done;
  auto context = std::make_unique<QObject>();
  QObject::connect(s, confirmed, context.get(),
                   [done, item](const Item& answered, const QByteArray&) mutable {
                     // The service signals every write it completes, so only the answer for the
                     // requested item counts.
                     if (answered == item) done.resolve();
                   });
  QObject::connect(s, &QLowEnergyService::errorOccurred, context.get(),
                   [done](QLowEnergyService::ServiceError e) mutable { done.fail(enumName(e)); });
  // dropLink deletes services, so a lost link ends the wait instead of leaving it to the timeout.
  QObject::connect(s, &QObject::destroyed, context.get(),
                   [done]() mutable { done.fail(QStringLiteral("Disconnected")); });
  // Started before the guard exists. A synchronous signal from start() still settles `done`, and
  // the co_await then returns at once.
  start();
  TimeoutGuard timeout(scheduler, QtBleCentral::kRequestTimeout, done, what);
  co_await done;
}

}  // namespace

QtBleCentral::QtBleCentral(Scheduler& scheduler, QObject* parent)
    : BleCentral(parent), scheduler_(scheduler) {}

QtBleCentral::~QtBleCentral() {
  // Asks each live controller to disconnect. Controllers whose QPointer was cleared are skipped.
  stopScan();
  for (Link& l : links_) {
    if (l.controller) l.controller->disconnectFromDevice();
  }
}

BleAdapterState QtBleCentral::adapterState() const {
  // Queried once and cached in the mutable field. Later changes arrive only through
  // setAdapterState.
  if (adapterState_ == BleAdapterState::unknown) {
    const QList<QBluetoothHostInfo> adapters = QBluetoothLocalDevice::allDevices();
    if (adapters.isEmpty()) {
      adapterState_ = BleAdapterState::unavailable;
    } else {
      QBluetoothLocalDevice local;
      adapterState_ = local.hostMode() == QBluetoothLocalDevice::HostPoweredOff
                          ? BleAdapterState::poweredOff
                          : BleAdapterState::poweredOn;
    }
  }
  return adapterState_;
}

void QtBleCentral::setAdapterState(BleAdapterState state) {
  // Emits only on a real change, so repeated reports of the same state stay silent.
  if (state == adapterState_) return;
  adapterState_ = state;
  emit adapterStateChanged(state);
}

void QtBleCentral::watchAdapter() {
  // Installed at most once, and not at all when no adapter exists; then host-mode changes are not
  // followed.
  if (localDevice_ || QBluetoothLocalDevice::allDevices().isEmpty()) return;
  localDevice_ = new QBluetoothLocalDevice(this);
  connect(localDevice_, &QBluetoothLocalDevice::hostModeStateChanged, this,
          [this](QBluetoothLocalDevice::HostMode mode) {
            setAdapterState(mode == QBluetoothLocalDevice::HostPoweredOff
                                ? BleAdapterState::poweredOff
                                : BleAdapterState::poweredOn);
          });
}

QCoro::Task<> QtBleCentral::startScan(QStringList serviceUuids) {
  watchAdapter();
  // The filter is rebuilt on every call, even while a scan runs, so a running scan switches to the
  // new UUIDs.
  scanFilter_.clear();
  for (const QString& u : serviceUuids) scanFilter_.append(u.toLower());
  if (!agent_) {
    agent_ = new QBluetoothDeviceDiscoveryAgent(this);
    agent_->setLowEnergyDiscoveryTimeout(0);  // scan until stopScan
    connect(agent_, &QBluetoothDeviceDiscoveryAgent::deviceDiscovered, this,
            &QtBleCentral::onDeviceReport);
    // Updated advertisements go through the same filter and reporting as new ones.
    connect(agent_, &QBluetoothDeviceDiscoveryAgent::deviceUpdated, this,
            [this](const QBluetoothDeviceInfo& info, QBluetoothDeviceInfo::Fields) {
              onDeviceReport(info);
            });
    connect(agent_, &QBluetoothDeviceDiscoveryAgent::errorOccurred, this,
            [this](QBluetoothDeviceDiscoveryAgent::Error e) {
              if (e == QBluetoothDeviceDiscoveryAgent::InvalidBluetoothAdapterError) {
                setAdapterState(BleAdapterState::unavailable);
              } else if (e == QBluetoothDeviceDiscoveryAgent::PoweredOffError) {
                setAdapterState(BleAdapterState::poweredOff);
              }
              // A failure inside start() is thrown to the caller; later ones are only logged.
              if (!scanStarting_) diag(QStringLiteral("Scan error: ") + agent_->errorString());
            });
  }
  // Already scanning: only the filter changed.
  if (agent_->isActive()) co_return;
  // The flag is set for the length of start(), so the error handler does not log errors that are
  // about to be thrown.
  scanStarting_ = true;
  agent_->start(QBluetoothDeviceDiscoveryAgent::LowEnergyMethod);
  scanStarting_ = false;
  // A missing or switched-off adapter is reported from within start().
  if (agent_->error() != QBluetoothDeviceDiscoveryAgent::NoError) {
    const QString error = agent_->errorString();
    throw BleError(error.isEmpty() ? kNoAdapter : error);
  }
  // A scan that started implies a powered adapter.
  setAdapterState(BleAdapterState::poweredOn);
}

void QtBleCentral::onDeviceReport(const QBluetoothDeviceInfo& info) {
  // Devices without an LE configuration are never reported.
  if (!(info.coreConfigurations() & QBluetoothDeviceInfo::LowEnergyCoreConfiguration)) return;
  // An empty filter accepts every device. Otherwise one advertised service UUID must match in
  // lower case.
  bool advertised = scanFilter_.isEmpty();
  for (const QBluetoothUuid& u : info.serviceUuids()) {
    advertised = advertised || scanFilter_.contains(uuidText(u).toLower());
  }
  if (!advertised) return;
  const QString id = deviceIdOf(info);
  // Remembered so connectDevice can use the discovered info rather than a bare address.
  seen_.insert(id, info);
  SensorDevice d{id, std::nullopt};
  // The name stays unset when the advertisement carries none.
  if (!info.name().isEmpty()) d.name = info.name();
  emit deviceFound(d);
}

void QtBleCentral::stopScan() {
  if (agent_ && agent_->isActive()) agent_->stop();
}

QtBleCentral::Link* QtBleCentral::link(const QString& deviceId) {
  auto it = links_.find(deviceId);
  // An entry whose controller QPointer was cleared counts as not connected.
  if (it == links_.end() || !it->controller) return nullptr;
  return &*it;
}

QLowEnergyService* QtBleCentral::service(const QString& deviceId, const QString& serviceUuid) {
  Link* l = link(deviceId);
  if (!l) throw BleError(QStringLiteral("Device %1 is not connected").arg(deviceId));
  // Keys are lower case, so the caller's UUID is lowered to match.
  QLowEnergyService* s = l->services.value(serviceUuid.toLower());
  if (!s) throw BleError(QStringLiteral("Service %1 not discovered").arg(serviceUuid));
  return s;
}

void QtBleCentral::dropLink(const QString& deviceId) {
  // Taking an absent id yields an empty Link, and nothing is deleted.
  Link l = links_.take(deviceId);
  for (auto& s : l.services) {
    // deleteLater rather than delete, since dropLink runs inside the controller's own disconnected
    // signal.
    if (s) s->deleteLater();
  }
  if (l.controller) l.controller->deleteLater();
}

QCoro::Task<> QtBleCentral::connectDevice(QString deviceId) {
  // Connecting or connected already: returns at once, without waiting for the pending connection.
  if (link(deviceId) &&
      link(deviceId)->controller->state() != QLowEnergyController::UnconnectedState) {
    co_return;
  }
  // Clears a stale, unconnected link before a new controller is made.
  dropLink(deviceId);
  QBluetoothDeviceInfo info = seen_.value(deviceId);
  if (!info.isValid()) {
    // Not seen in this session's scan: try it by address.
    info = QBluetoothDeviceInfo(QBluetoothAddress(deviceId), QString(), 0);
    info.setCoreConfigurations(QBluetoothDeviceInfo::LowEnergyCoreConfiguration);
  }
  QLowEnergyController* controller = QLowEnergyController::createCentral(info, this);
  if (!controller) throw BleError(kNoAdapter);
  // The controller can report an error as soon as it is created.
  if (controller->error() != QLowEnergyController::NoError) {
    const QString error = controller->errorString();
    controller->deleteLater();
    // The controller is only scheduled for deletion, so its error can still be read here.
    if (controller->error() == QLowEnergyController::InvalidBluetoothAdapterError) {
      setAdapterState(BleAdapterState::unavailable);
    }
    throw BleError(error.isEmpty() ? kNoAdapter : error);
  }
  // Registered before connecting, so link() finds it and dropLink cleans it up on failure.
  links_.insert(deviceId, Link{controller, {}});

  Completion done;
  auto context = std::make_unique<QObject>();
  connect(controller, &QLowEnergyController::connected, context.get(),
          [done]() mutable { done.resolve(); });
  connect(controller, &QLowEnergyController::errorOccurred, context.get(),
          [done, controller](QLowEnergyController::Error e) mutable {
            const QString text = controller->errorString();
            done.fail(text.isEmpty() ? enumName(e) : text);
          });
  connect(controller, &QLowEnergyController::disconnected, context.get(),
          [done]() mutable { done.fail(QStringLiteral("Disconnected during connection")); });
  // The coroutine resumes from the event loop, by which time the central or the controller may
  // have been deleted. These pointers detect that.
  QPointer<QtBleCentral> self(this);
  QPointer<QLowEnergyController> guard(controller);
  controller->connectToDevice();
  // A synchronous failure settles `done` now, and the co_await below then throws at once.
  if (controller->error() != QLowEnergyController::NoError) {
    done.fail(controller->errorString().isEmpty() ? kNoAdapter : controller->errorString());
  }
  try {
    TimeoutGuard timeout(scheduler_, kConnectTimeout, done, QStringLiteral("Connection"));
    co_await done;
  } catch (const BleError&) {
    if (self) {
      if (guard && guard->error() == QLowEnergyController::InvalidBluetoothAdapterError) {
        self->setAdapterState(BleAdapterState::unavailable);
      }
      self->dropLink(deviceId);
    }
    throw;
  }
  // Resumed with success, but the central or the controller is gone.
  if (!self || !guard) throw BleError(QStringLiteral("Connection abandoned"));
  // From now on a lost link is reported through the connection callback.
  connect(controller, &QLowEnergyController::disconnected, this, [this, deviceId, guard]() {
    const QString error =
        guard && guard->error() != QLowEnergyController::NoError ? guard->errorString() : QString();
    dropLink(deviceId);
    emit connectionChanged(deviceId, false, error);
  });
  emit connectionChanged(deviceId, true, QString());
}

QCoro::Task<> QtBleCentral::disconnectDevice(QString deviceId) {
  Link* l = link(deviceId);
  // Unknown or already dropped: nothing to do.
  if (!l) co_return;
  QLowEnergyController* controller = l->controller;
  if (controller->state() == QLowEnergyController::UnconnectedState) {
    // Nothing to wait for. The link is dropped directly.
    dropLink(deviceId);
    co_return;
  }
  Completion done;
  auto context = std::make_unique<QObject>();
  // The link itself is dropped by the disconnected handler that connectDevice installs after a
  // successful connection.
  connect(controller, &QLowEnergyController::disconnected, context.get(),
          [done]() mutable { done.resolve(); });
  // A destroyed controller counts as disconnected.
  connect(controller, &QObject::destroyed, context.get(), [done]() mutable { done.resolve(); });
  controller->disconnectFromDevice();
  TimeoutGuard timeout(scheduler_, kRequestTimeout, done, QStringLiteral("Disconnection"));
  co_await done;
}

QCoro::Task<QList<GattService>> QtBleCentral::discoverServices(QString deviceId) {
  Link* l = link(deviceId);
  if (!l) throw BleError(QStringLiteral("Device %1 is not connected").arg(deviceId));
  // Held as a QPointer: the awaits below may outlive the controller, and `l` may point into a hash
  // that has since changed.
  QPointer<QLowEnergyController> controller = l->controller;
  QPointer<QtBleCentral> self(this);
  // The platform discovers once per connection; a repeated discovery reuses its results.
  if (controller->state() != QLowEnergyController::DiscoveredState) {
    Completion done;
    auto context = std::make_unique<QObject>();
    connect(controller, &QLowEnergyController::discoveryFinished, context.get(),
            [done]() mutable { done.resolve(); });
    connect(controller, &QLowEnergyController::errorOccurred, context.get(),
            [done, controller](QLowEnergyController::Error e) mutable {
              // The QPointer may be null by the time the error arrives; the enum name is used
              // then.
              done.fail(controller ? controller->errorString() : enumName(e));
            });
    connect(controller, &QLowEnergyController::disconnected, context.get(),
            [done]() mutable { done.fail(QStringLiteral("Disconnected")); });
    controller->discoverServices();
    TimeoutGuard timeout(scheduler_, kDiscoveryTimeout, done, QStringLiteral("Service discovery"));
    co_await done;
  }
  if (!self || !controller) throw BleError(QStringLiteral("Disconnected"));

  QList<GattService> result;
  const QList<QBluetoothUuid> uuids = controller->services();
  for (const QBluetoothUuid& uuid : uuids) {
    // The link is looked up again on every pass, because each await may have dropped it or changed
    // the hash.
    Link* l2 = self->link(deviceId);
    if (!l2 || !controller) throw BleError(QStringLiteral("Disconnected"));
    const QString key = uuidText(uuid).toLower();
    QPointer<QLowEnergyService> s = l2->services.value(key);
    // Service objects are created once per link. A later discovery reuses them, so the
    // characteristicChanged forwarding is connected only once.
    if (!s) {
      s = controller->createServiceObject(uuid, this);
      // The platform may refuse a service object; that service is left out of the result.
      if (!s) continue;
      l2->services.insert(key, s);
      connect(s, &QLowEnergyService::characteristicChanged, this,
              [this, deviceId](const QLowEnergyCharacteristic& c, const QByteArray& value) {
                emit valueChanged(deviceId, uuidText(c.uuid()), value);
              });
    }
    // Details are discovered one service at a time, each with its own timeout.
    if (s->state() != QLowEnergyService::RemoteServiceDiscovered) {
      Completion done;
      auto context = std::make_unique<QObject>();
      connect(s, &QLowEnergyService::stateChanged, context.get(),
              [done](QLowEnergyService::ServiceState st) mutable {
                if (st == QLowEnergyService::RemoteServiceDiscovered) done.resolve();
              });
      connect(s, &QLowEnergyService::errorOccurred, context.get(),
              [done](QLowEnergyService::ServiceError e) mutable { done.fail(enumName(e)); });
      connect(s, &QObject::destroyed, context.get(),
              [done]() mutable { done.fail(QStringLiteral("Disconnected")); });
      s->discoverDetails();
      TimeoutGuard timeout(scheduler_, kDiscoveryTimeout, done,
                           QStringLiteral("Discovery of service %1").arg(key));
      co_await done;
    }
    if (!self || !s) throw BleError(QStringLiteral("Disconnected"));
    GattService gs{uuidText(uuid), {}};
    // Characteristics are reported with their properties translated into CharacteristicProperty
    // bits.
    for (const QLowEnergyCharacteristic& c : s->characteristics()) {
      gs.characteristics.append(
          GattCharacteristic{uuidText(c.uuid()), propertiesOf(c.properties())});
    }
    result.append(gs);
  }
  co_return result;
}

QCoro::Task<> QtBleCentral::setNotifiable(QString deviceId, QString serviceUuid,
                                          QString characteristicUuid) {
  // Throws when the device is not connected or the service has not been discovered.
  QLowEnergyService* s = service(deviceId, serviceUuid);
  const QLowEnergyCharacteristic c = s->characteristic(QBluetoothUuid(characteristicUuid));
  if (!c.isValid()) {
    throw BleError(QStringLiteral("Characteristic %1 not found").arg(characteristicUuid));
  }
  // The Client Characteristic Configuration descriptor is required; without it subscription is
  // impossible.
  const QLowEnergyDescriptor cccd =
      c.descriptor(QBluetoothUuid::DescriptorType::ClientCharacteristicConfiguration);
  if (!cccd.isValid()) {
    throw BleError(
        QStringLiteral("Characteristic %1 has no notification descriptor").arg(characteristicUuid));
  }
  // Notification when offered; a characteristic that only indicates gets indications.
  const bool notify = c.properties() & QLowEnergyCharacteristic::Notify;
  const QByteArray value = notify ? QLowEnergyCharacteristic::CCCDEnableNotification
                                  : QLowEnergyCharacteristic::CCCDEnableIndication;
  // Done when the platform confirms the write of that same descriptor.
  co_await serviceRequest(
      scheduler_, s, &QLowEnergyService::descriptorWritten, cccd,
      [s, cccd, value]() { s->writeDescriptor(cccd, value); }, QStringLiteral("Subscription"));
}

QCoro::Task<> QtBleCentral::writeValue(QString deviceId, QString serviceUuid,
                                       QString characteristicUuid, QByteArray value) {
  QLowEnergyService* s = service(deviceId, serviceUuid);
  const QLowEnergyCharacteristic c = s->characteristic(QBluetoothUuid(characteristicUuid));
  if (!c.isValid()) {
    throw BleError(QStringLiteral("Characteristic %1 not found").arg(characteristicUuid));
  }
  // With-response write, so characteristicWritten confirms it and the wait has an answer to end
  // on.
  co_await serviceRequest(
      scheduler_, s, &QLowEnergyService::characteristicWritten, c,
      [s, c, value]() { s->writeCharacteristic(c, value, QLowEnergyService::WriteWithResponse); },
      QStringLiteral("Write"));
}
