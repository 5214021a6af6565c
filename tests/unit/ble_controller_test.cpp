/*
 * Drives BleController against a FakeBleCentral on a VirtualScheduler, so each asynchronous link
 * step finishes only when a test advances the virtual clock. A test starts a controller coroutine
 * with startTask and feeds platform events through the central's report, reportConnectionChange
 * and notify calls. It then checks the controller's state, its signals through QSignalSpy, the
 * central's operation log and written bytes, and the diagnostic lines DiagCapture collected.
 * Failures are injected by keying the central's failures map with an operation name. onInit must
 * run first, because it registers the callbacks through which connection changes reach the
 * controller.
 */
#include <gtest/gtest.h>

#include <QSignalSpy>

#include "bluetooth/ble_controller.h"
#include "core/controller_registry.h"
#include "support/fake_ble_central.h"

using namespace std::chrono_literals;
using testsupport::DiagCapture;
using testsupport::FakeBleCentral;
using testsupport::startTask;

namespace {

// Upper-case UUIDs of the UART service and its write characteristic; the expected log lines use
// them to show that UUIDs reach the platform in the case the platform reported them.
const QString kUartUpper = QStringLiteral("6E400001-B5A3-F393-E0A9-E50E24DCCA9E");
const QString kWriteUpper = QStringLiteral("6E400002-B5A3-F393-E0A9-E50E24DCCA9E");

// Members are constructed in declaration order: scheduler exists before central takes it, and
// central exists before ble takes its address.
class BleControllerTest : public ::testing::Test {
 protected:
  // The central gets the sensor-like service table before onInit, so every test's discovery sees
  // the same four services unless a test replaces them.
  BleControllerTest() : central(scheduler), ble(&central) {
    central.services = testsupport::sensorLikeServices();
    ble.onInit();
  }
  // Whatever a test left under way ends before the clock goes.
  ~BleControllerTest() override { scheduler.advance(1s); }

  // Connects to "S1" and lets discovery and subscription finish.
  void connectAndDiscover() {
    // Connecting also starts discovery and subscription, which one virtual second is enough to
    // finish in sequence.
    startTask(
        ble.connectToDevice(SensorDevice{QStringLiteral("S1"), QStringLiteral("Senvix-PPG")}));
    scheduler.advance(1s);
  }

  // Returns the central's log lines that begin with prefix, in log order; the list is empty when
  // none match.
  QStringList logWith(const QString& prefix) const {
    QStringList out;
    for (const QString& l : central.log) {
      if (l.startsWith(prefix)) out << l;
    }
    return out;
  }

  // Collects the diagnostic lines the controller emits while the test runs.
  DiagCapture diag;
  VirtualScheduler scheduler;
  FakeBleCentral central;
  BleController ble;
};

// Checks that the scan filter is exactly the controller's three service UUIDs, and that only
// devices passing the name rule are listed.
TEST_F(BleControllerTest, ScanListsEachSenvixDeviceOnceAndFiltersByTheThreeServices) {
  QSignalSpy changed(&ble, &BleController::deviceListChanged);
  startTask(ble.startScan());
  EXPECT_EQ(central.scanFilter, BleController::scanServiceUuids());
  EXPECT_EQ(central.scanFilter.size(), 3);

  struct Report {
    const char* id;
    std::optional<QString> name;
  } reports[] = {
      {"A", QStringLiteral("Senvix-PPG")},
      {"B", QStringLiteral("PPG")},
      {"C", std::nullopt},
      {"A", QStringLiteral("Senvix-PPG renamed")},
      {"D", QStringLiteral("My Senvix band")},
      {"E", QStringLiteral("senvix-lower")},
  };
  // Only names containing "Senvix" with that exact case are listed, and a repeated id is ignored:
  // A keeps its first name, B and the nameless C are dropped, D matches in mid-name, and the
  // lower-case E is dropped.
  for (const auto& r : reports) central.report(QString::fromLatin1(r.id), r.name);

  ASSERT_EQ(ble.deviceList().size(), 2);
  EXPECT_EQ(ble.deviceList()[0], (SensorDevice{QStringLiteral("A"), QStringLiteral("Senvix-PPG")}));
  EXPECT_EQ(ble.deviceList()[1].deviceId, QStringLiteral("D"));
  // Two signals for two added devices: the first scan, starting on an already empty list, emitted
  // none, while the later scan emits one when it clears two entries.
  EXPECT_EQ(changed.count(), 2);
  EXPECT_TRUE(diag.contains(QStringLiteral("Filtered device found: A, Name: Senvix-PPG")));

  // A new scan starts from an empty list.
  startTask(ble.startScan());
  EXPECT_TRUE(ble.deviceList().isEmpty());
  EXPECT_EQ(changed.count(), 3);
}

// A failed startScan still lets the task finish; the error only reaches the log, and no exception
// or status change follows.
TEST_F(BleControllerTest, ScanFailureIsOnlyLogged) {
  central.failures.insert(QStringLiteral("startScan"), QStringLiteral("adapter off"));
  auto done = startTask(ble.startScan());
  EXPECT_TRUE(*done);
  EXPECT_TRUE(diag.contains(QStringLiteral("Scan error: adapter off")));
}

// Connection reports are acted on only when their id equals the selected device's id; any other
// report is logged and changes nothing.
TEST_F(BleControllerTest, ConnectionCallbacksChangeStatusOnlyForTheSelectedDevice) {
  QSignalSpy status(&ble, &BleController::connectionStatusChanged);
  central.reportConnectionChange(QStringLiteral("S1"), true);  // nothing selected yet
  EXPECT_TRUE(diag.contains(QStringLiteral("Current device is null or does not match: S1")));

  // With reportConnection off, the central does not announce the link after connect, so status
  // changes come only from the manual reports below.
  central.reportConnection = false;
  auto done = startTask(ble.connectToDevice(SensorDevice{QStringLiteral("S1"), std::nullopt}));
  scheduler.advance(100ms);
  ASSERT_TRUE(*done);
  // A device with no name is logged with nothing after "Name: ".
  EXPECT_TRUE(diag.contains(QStringLiteral("Attempting to connect to device: S1, Name: ")));

  central.reportConnectionChange(QStringLiteral("OTHER"), true);
  EXPECT_EQ(ble.connectionStatus(), BleConnectStatus::disconnected);
  EXPECT_TRUE(diag.contains(QStringLiteral("Current device is null or does not match: OTHER")));

  central.reportConnectionChange(QStringLiteral("S1"), true);
  EXPECT_EQ(ble.connectionStatus(), BleConnectStatus::connected);
  EXPECT_TRUE(
      diag.contains(QStringLiteral("Connection status for S1: BleConnectStatus.connected")));
  central.reportConnectionChange(QStringLiteral("S1"), false);
  EXPECT_EQ(ble.connectionStatus(), BleConnectStatus::disconnected);
  // Two signals, connected then disconnected; the ignored reports emitted none.
  EXPECT_EQ(status.count(), 2);
  // Reading the Qt property connectionStatus gives the same value as the getter.
  EXPECT_EQ(ble.property("connectionStatus").value<BleConnectStatus>(),
            BleConnectStatus::disconnected);
}

TEST_F(BleControllerTest, FailedConnectionIsLoggedAndLeavesStatusDisconnected) {
  central.failures.insert(QStringLiteral("connect"), QStringLiteral("timeout"));
  auto done =
      startTask(ble.connectToDevice(SensorDevice{QStringLiteral("S1"), QStringLiteral("Senvix")}));
  scheduler.advance(100ms);
  EXPECT_TRUE(*done);
  EXPECT_TRUE(diag.contains(QStringLiteral("Connection error: timeout")));
  EXPECT_EQ(ble.connectionStatus(), BleConnectStatus::disconnected);
  // The device stays selected after the failed connect, even though the status is disconnected.
  EXPECT_EQ(ble.selectedDevice()->deviceId, QStringLiteral("S1"));
}

// After connecting, discovery subscribes to each notifying characteristic that is in the map, then
// emits servicesReady once with the device id.
TEST_F(BleControllerTest, DiscoverySubscribesNotifyingMappedCharacteristicsOneAtATime) {
  QSignalSpy ready(&ble, &BleController::servicesReady);
  connectAndDiscover();
  ASSERT_EQ(ready.count(), 1);
  EXPECT_EQ(ready[0][0].toString(), QStringLiteral("S1"));
  EXPECT_EQ(ble.connectionStatus(), BleConnectStatus::connected);
  EXPECT_EQ(ble.discoveredServices().size(), 4);
  // Service and characteristic UUIDs go to the platform as it reported them. Not subscribed:
  // the Generic Attribute service (not in the map), the UART write characteristic (does not
  // notify) and 00001101 (not in the map).
  const QStringList expected{
      QStringLiteral("begin notify %1 6E400003-B5A3-F393-E0A9-E50E24DCCA9E").arg(kUartUpper),
      QStringLiteral("end notify %1 6E400003-B5A3-F393-E0A9-E50E24DCCA9E").arg(kUartUpper),
      QStringLiteral("begin notify 00001000-0000-1000-8000-00805f9b34fb "
                     "00001100-0000-1000-8000-00805f9b34fb"),
      QStringLiteral("end notify 00001000-0000-1000-8000-00805f9b34fb "
                     "00001100-0000-1000-8000-00805f9b34fb"),
      QStringLiteral("begin notify 0000180F-0000-1000-8000-00805F9B34FB "
                     "00002A19-0000-1000-8000-00805F9B34FB"),
      QStringLiteral("end notify 0000180F-0000-1000-8000-00805F9B34FB "
                     "00002A19-0000-1000-8000-00805F9B34FB"),
  };
  QStringList notifyLog;
  for (const QString& l : central.log) {
    if (l.contains(QLatin1String("notify"))) notifyLog << l;
  }
  // Each begin is followed by its end before the next begin, which shows that the subscriptions
  // run one at a time.
  EXPECT_EQ(notifyLog, expected);
  // The diagnostic log writes service UUIDs in lower case, unlike the platform calls, and it also
  // lists services that got no subscription.
  EXPECT_TRUE(
      diag.contains(QStringLiteral("Discovered Service: 0000180f-0000-1000-8000-00805f9b34fb")));
  EXPECT_TRUE(
      diag.contains(QStringLiteral("Discovered Service: 00001801-0000-1000-8000-00805f9b34fb")));
}

TEST_F(BleControllerTest, FirstSubscriptionFailureEndsDiscovery) {
  QSignalSpy ready(&ble, &BleController::servicesReady);
  central.failures.insert(QStringLiteral("notify 00001100-0000-1000-8000-00805f9b34fb"),
                          QStringLiteral("CCCD write failed"));
  connectAndDiscover();
  EXPECT_TRUE(diag.contains(QStringLiteral("DiscoverServices Error: CCCD write failed")));
  // No subscription is begun after the failed one: discovery stops at the first error instead of
  // skipping it, and the link stays connected.
  EXPECT_TRUE(logWith(QStringLiteral("begin notify 0000180F")).isEmpty());
  EXPECT_EQ(ready.count(), 0);
  EXPECT_EQ(ble.connectionStatus(), BleConnectStatus::connected);

  // discoverServices can be rerun directly on the connected device; a failure of the discovery
  // call itself is logged under the same prefix.
  central.failures.clear();
  central.failures.insert(QStringLiteral("discover"), QStringLiteral("GATT error"));
  startTask(ble.discoverServices(QStringLiteral("S1")));
  scheduler.advance(100ms);
  EXPECT_TRUE(diag.contains(QStringLiteral("DiscoverServices Error: GATT error")));
}

TEST_F(BleControllerTest, WritesGoToTheUartWriteCharacteristicAsLowBytes) {
  // No selected device: nothing is sent and nothing is said.
  auto none = startTask(ble.writeCMDToDevice(QStringLiteral("\nset ppg_enable 1\n")));
  scheduler.advance(100ms);
  // value_or(true) makes an unfinished task fail this check too; the write finished and returned
  // false without logging anything.
  EXPECT_EQ(none->value_or(true), false);
  EXPECT_TRUE(central.written.isEmpty());
  EXPECT_TRUE(diag.lines.isEmpty());

  // Selected but not yet discovered: the command is lost.
  central.reportConnection = false;
  startTask(ble.connectToDevice(SensorDevice{QStringLiteral("S1"), QStringLiteral("Senvix")}));
  scheduler.advance(100ms);
  auto early = startTask(ble.writeDataToDevice(QStringLiteral("\nSET BPM 72\n")));
  scheduler.advance(100ms);
  EXPECT_EQ(early->value_or(true), false);
  EXPECT_TRUE(diag.contains(QStringLiteral("UART Service not found")));
  EXPECT_TRUE(central.written.isEmpty());

  // Announcing the link here starts discovery, and the following second lets it finish, so the
  // UART characteristics are known before the writes.
  central.reportConnectionChange(QStringLiteral("S1"), true);
  scheduler.advance(1s);
  auto ok = startTask(ble.writeCMDToDevice(QStringLiteral("\nset ppg_enable 1\n")));
  // U+AC00 is 0xAC00, U+00E9 is 0xE9: only the low byte of each UTF-16 unit leaves.
  startTask(ble.writeDataToDevice(QString::fromUtf8("\nSET \xEA\xB0\x80\xC3\xA9\n")));
  scheduler.advance(100ms);
  EXPECT_EQ(ok->value_or(false), true);
  ASSERT_EQ(central.written.size(), 2);
  EXPECT_EQ(central.written[0], QByteArray("\nset ppg_enable 1\n"));
  // Eight bytes: "\nSET " is five, then 0x00 from U+AC00, 0xE9 from U+00E9, and the final newline.
  EXPECT_EQ(central.written[1], QByteArray("\nSET \x00\xE9\n", 8));
  // The platform write names the service and then the write characteristic, in the upper case in
  // which they were reported.
  EXPECT_TRUE(logWith(QStringLiteral("write "))
                  .first()
                  .startsWith(QStringLiteral("write %1 %2 ").arg(kUartUpper, kWriteUpper)));
}

// Nobody waits for most link operations; the link is quiet only when none is under way, so
// that a program can let them all end before it stops its clock.
TEST_F(BleControllerTest, QuietOnlyWhenNoOperationIsUnderWay) {
  // Each connect, write and disconnect keeps the controller from being quiet until the clock is
  // advanced far enough for it to end.
  EXPECT_TRUE(ble.isQuiet());
  startTask(ble.connectToDevice(SensorDevice{QStringLiteral("S1"), QStringLiteral("Senvix")}));
  EXPECT_FALSE(ble.isQuiet());
  scheduler.advance(1s);  // connected, discovered and subscribed
  EXPECT_TRUE(ble.isQuiet());

  startTask(ble.writeDataToDevice(QStringLiteral("\nSET BPM 0\n")));
  startTask(ble.writeCMDToDevice(QStringLiteral("\nset ppg_enable 0\n")));
  EXPECT_FALSE(ble.isQuiet());
  scheduler.advance(100ms);
  EXPECT_TRUE(ble.isQuiet());
  EXPECT_EQ(central.written.size(), 2);

  startTask(ble.disconnectFromDevice());
  EXPECT_FALSE(ble.isQuiet());
  scheduler.advance(100ms);
  EXPECT_TRUE(ble.isQuiet());
  // A completed disconnect also clears the selected device.
  EXPECT_FALSE(ble.selectedDevice().has_value());
}

TEST_F(BleControllerTest, WriteFailuresAreLoggedWithTheOperationsText) {
  connectAndDiscover();
  central.failures.insert(QStringLiteral("write"), QStringLiteral("GATT 0x03"));
  auto cmd = startTask(ble.writeCMDToDevice(QStringLiteral("\nset ppg_enable 0\n")));
  auto data = startTask(ble.writeDataToDevice(QStringLiteral("\nSET BPM 0\n")));
  scheduler.advance(100ms);
  EXPECT_EQ(cmd->value_or(true), false);
  EXPECT_EQ(data->value_or(true), false);
  // Each write failure is logged with the name of the method that issued the write and the
  // platform's error text.
  EXPECT_TRUE(
      diag.contains(QStringLiteral("Error writing to the device in writeCMDToDevice: GATT 0x03")));
  EXPECT_TRUE(
      diag.contains(QStringLiteral("Error writing to the device in writeDataToDevice: GATT 0x03")));

  // A UART service without the write characteristic.
  central.failures.clear();
  // The service table is replaced by a UART service that has only the notify characteristic, and
  // discovery is rerun so the controller forgets the write characteristic.
  central.services = {{kUartUpper,
                       {{QStringLiteral("6e400003-b5a3-f393-e0a9-e50e24dcca9e"),
                         static_cast<unsigned>(CharacteristicProperty::notify)}}}};
  startTask(ble.discoverServices(QStringLiteral("S1")));
  scheduler.advance(100ms);
  startTask(ble.writeCMDToDevice(QStringLiteral("\nset ppg_enable 1\n")));
  scheduler.advance(100ms);
  EXPECT_TRUE(diag.contains(QStringLiteral("Write Characteristic not found")));
}

// No device is connected here: notifications are routed by characteristic UUID alone.
TEST_F(BleControllerTest, NotificationsFillTheQueuesAndAdapterStatesAreLogged) {
  QByteArray frame(20, '\0');
  frame[0] = 0x10;
  central.notify(QStringLiteral("00001100-0000-1000-8000-00805F9B34FB"), frame);
  central.notify(QStringLiteral("6e400003-b5a3-f393-e0a9-e50e24dcca9e"), frame);
  // A 20-byte frame on 00001100 whose first byte is 0x10 and all other bytes zero gives one sample
  // of 16.0; the same frame on the 6e400003 characteristic adds nothing to ppgQueue.
  EXPECT_EQ(ble.ppgQueue, (std::deque<double>{16.0}));
  emit central.adapterStateChanged(BleAdapterState::poweredOff);
  EXPECT_TRUE(diag.contains(QStringLiteral("available, poweredOff")));
}

TEST_F(BleControllerTest, ObservableFlagsAndChartRefreshes) {
  QSignalSpy measuring(&ble, &BleController::isMeasuringChanged);
  QSignalSpy refresh(&ble, &BleController::refreshRequested);
  EXPECT_FALSE(ble.isMeasuring());
  // Setting the property and then calling setIsMeasuring with the same value emits
  // isMeasuringChanged only once, so the setter signals only on a change.
  ble.setProperty("isMeasuring", true);
  ble.setIsMeasuring(true);
  EXPECT_TRUE(ble.isMeasuring());
  EXPECT_EQ(measuring.count(), 1);
  for (const char* id : {kChartRefreshId, kHrChartRefreshId, kAxisChartRefreshId}) {
    // update emits refreshRequested with the id it was given, once for each call.
    ble.update(QString::fromLatin1(id));
  }
  ASSERT_EQ(refresh.count(), 3);
  EXPECT_EQ(refresh[1][0].toString(), QStringLiteral("hr_chart"));
  EXPECT_EQ(bleConnectStatusText(BleConnectStatus::connected),
            QStringLiteral("BleConnectStatus.connected"));
}

// Without a fixture, this test builds its own chain and hands the controller to a
// ControllerRegistry, whose put runs onInit.
TEST(BleControllerRegistry, RemovalStopsScanDisconnectsAndClearsSampleQueues) {
  DiagCapture diag;
  VirtualScheduler scheduler;
  FakeBleCentral central(scheduler);
  central.services = testsupport::sensorLikeServices();
  ControllerRegistry registry;
  BleController* ble = registry.put(std::make_unique<BleController>(&central));
  startTask(ble->startScan());
  startTask(ble->connectToDevice(SensorDevice{QStringLiteral("S1"), QStringLiteral("Senvix")}));
  scheduler.advance(1s);
  ASSERT_EQ(ble->connectionStatus(), BleConnectStatus::connected);  // onInit registered callbacks
  // disconnectFromDevice clears the selected device only after the platform disconnected.
  auto done = startTask(ble->disconnectFromDevice());
  // After 5 ms the disconnection is still under way, so the device is still selected.
  scheduler.advance(5ms);
  EXPECT_TRUE(ble->selectedDevice().has_value());
  scheduler.advance(100ms);
  EXPECT_TRUE(*done);
  EXPECT_FALSE(ble->selectedDevice().has_value());
  EXPECT_EQ(ble->connectionStatus(), BleConnectStatus::disconnected);

  startTask(ble->connectToDevice(SensorDevice{QStringLiteral("S1"), QStringLiteral("Senvix")}));
  scheduler.advance(1s);
  ble->ppgQueue.push_back(1);
  ble->accQueue.push_back({});
  ble->batteryLevelQueue.push_back(80);
  // onClose empties the PPG queue but leaves batteryLevelQueue with its one value.
  ble->onClose();
  EXPECT_TRUE(ble->ppgQueue.empty());
  EXPECT_EQ(ble->batteryLevelQueue.size(), 1u);
  central.log.clear();
  // Clearing the log first leaves only what removal issues: stopScan, then a disconnect for the
  // device that is still selected.
  EXPECT_TRUE(registry.remove<BleController>());
  EXPECT_EQ(central.log,
            (QStringList{QStringLiteral("stopScan"), QStringLiteral("disconnect S1")}));
  scheduler.advance(1s);  // the disconnection completes after the controller is gone
}

}  // namespace
