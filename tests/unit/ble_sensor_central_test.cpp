/*
 * Checks how the sensor layer combines a radio central with a SimulatedSensor, and how a wanted
 * sensor is picked out of a device list. MergedSensorCentral scans both centrals, lists devices in
 * the order they are reported, and sends connect and write calls to the central that reported the
 * device. matchSensor picks a device by id or name, and findSensor keeps scanning on the virtual
 * clock until a match or a deadline. makeSensorCentral and setDefaultSensorCentral decide which
 * central a controller uses.
 */
#include <gtest/gtest.h>

#include "bluetooth/ble_controller.h"
#include "bluetooth/sensor_central.h"
#include "bluetooth/simulated_sensor.h"
#include "support/fake_ble_central.h"

using namespace std::chrono_literals;
using testsupport::DiagCapture;
using testsupport::FakeBleCentral;
using testsupport::startTask;

namespace {

TEST(MergedSensorCentral, ScansBothAndRoutesEachDeviceToItsOwnCentral) {
  DiagCapture diag;
  VirtualScheduler scheduler;
  auto* radio = new FakeBleCentral(scheduler);
  radio->services = testsupport::sensorLikeServices();
  // The radio's scan is made to fail, so only the simulated sensor can report during the scan.
  radio->failures.insert(QStringLiteral("startScan"),
                         QStringLiteral("Cannot find valid Bluetooth adapter"));
  auto* sim = new SimulatedSensor(scheduler);
  MergedSensorCentral merged(radio, sim);
  BleController ble(&merged);
  ble.onInit();

  startTask(ble.startScan());
  scheduler.advance(300ms);
  // The radio failed, yet the simulated sensor is listed and the failure was logged.
  EXPECT_TRUE(
      diag.anyStartsWith(QStringLiteral("Scan error: Cannot find valid Bluetooth adapter")));
  radio->report(QStringLiteral("AA:BB"), QStringLiteral("Senvix-PPG"));
  ASSERT_EQ(ble.deviceList().size(), 2);
  // The simulated sensor, reported during the advance, comes before the radio device reported
  // after it.
  EXPECT_EQ(ble.deviceList()[0].deviceId, QStringLiteral("SIM-0001"));

  // Connecting the radio device leaves the simulated sensor unconnected, and the write goes to the
  // radio alone.
  startTask(ble.connectToDevice(ble.deviceList()[1]));
  scheduler.advance(1s);
  EXPECT_TRUE(radio->log.contains(QStringLiteral("connect AA:BB")));
  EXPECT_FALSE(sim->isConnected());
  startTask(ble.writeCMDToDevice(QStringLiteral("\nset ppg_enable 1\n")));
  scheduler.advance(100ms);
  EXPECT_EQ(radio->written.size(), 1);
  EXPECT_TRUE(sim->receivedCommands().isEmpty());

  // Switching to the simulated sensor leaves the radio's write count at one; after the enable
  // command, more than 40 PPG samples arrive within one virtual second.
  startTask(ble.connectToDevice(ble.deviceList()[0]));
  scheduler.advance(1s);
  EXPECT_TRUE(sim->isConnected());
  startTask(ble.writeCMDToDevice(QStringLiteral("\nset ppg_enable 1\n")));
  scheduler.advance(1s);
  EXPECT_EQ(radio->written.size(), 1);
  EXPECT_GT(ble.ppgQueue.size(), 40u);
  EXPECT_EQ(findSimulatedSensor(&merged), sim);

  // An identifier nobody reported.
  startTask(ble.connectToDevice(SensorDevice{QStringLiteral("ZZ"), QStringLiteral("Senvix")}));
  scheduler.advance(100ms);
  EXPECT_TRUE(diag.contains(QStringLiteral("Connection error: Device ZZ not found")));
}

// Id matching ignores case, and an exact name wins even where it is part of other names. A
// fragment counts only when exactly one name contains it: "PPG" is in all three names and ""
// matches nothing.
TEST(SensorLookup, MatchesByIdThenNameThenUniquePartOfTheName) {
  const QList<SensorDevice> devices{
      {QStringLiteral("AA:01"), QStringLiteral("Senvix-PPG")},
      {QStringLiteral("SIM-0001"), QStringLiteral("Senvix-PPG-SIM")},
      {QStringLiteral("AA:02"), QStringLiteral("Senvix-PPG-B7")},
  };
  struct {
    const char* wanted;
    const char* id;  // nullptr: no match
  } cases[] = {
      {"sim-0001", "SIM-0001"}, {"Senvix-PPG", "AA:01"}, {"senvix-ppg-sim", "SIM-0001"},
      {"B7", "AA:02"},          {"PPG", nullptr},        {"", nullptr},
      {"nothing", nullptr},
  };
  for (const auto& c : cases) {
    const auto found = matchSensor(devices, QString::fromLatin1(c.wanted));
    if (c.id) {
      ASSERT_TRUE(found) << c.wanted;
      EXPECT_EQ(found->deviceId, QString::fromLatin1(c.id)) << c.wanted;
    } else {
      EXPECT_FALSE(found) << c.wanted;
    }
  }
}

TEST(SensorLookup, FindSensorScansUntilFoundOrTimedOut) {
  DiagCapture diag;
  VirtualScheduler scheduler;
  SimulatedSensor sim(scheduler);
  BleController ble(&sim);
  ble.onInit();
  // The outer optional tells whether the task has finished, the inner one whether a device was
  // found.
  auto found = startTask(findSensor(ble, scheduler, QStringLiteral("Senvix-PPG-SIM"), 5s));
  scheduler.advance(1s);
  ASSERT_TRUE(found->has_value());
  EXPECT_EQ((*found)->value_or(SensorDevice{}).deviceId, QStringLiteral("SIM-0001"));

  auto missing = startTask(findSensor(ble, scheduler, QStringLiteral("OTHER"), 2s));
  scheduler.advance(1s);
  EXPECT_FALSE(missing->has_value());  // still looking
  // With a 2 s deadline, the search ends with no device once three virtual seconds in total have
  // passed.
  scheduler.advance(2s);
  ASSERT_TRUE(missing->has_value());
  EXPECT_FALSE(missing->value().has_value());
}

TEST(SensorLookup, TheSimulateSwitchAddsTheSimulatedSensor) {
  VirtualScheduler scheduler;
  // Without the simulate switch there is no simulated sensor; with it, the sensor keeps the seed
  // from the given config.
  auto plain = makeSensorCentral(scheduler, false);
  EXPECT_EQ(findSimulatedSensor(plain.get()), nullptr);
  SimulatedSensorConfig config;
  config.seed = 99;
  auto simulated = makeSensorCentral(scheduler, true, config);
  ASSERT_NE(findSimulatedSensor(simulated.get()), nullptr);
  EXPECT_EQ(findSimulatedSensor(simulated.get())->config().seed, 99u);

  // Controllers made without a central use the installed default.
  setDefaultSensorCentral(simulated.get());
  BleController ble;
  EXPECT_EQ(ble.central(), simulated.get());
  // Resetting the default keeps later controllers from using a central this test owns.
  setDefaultSensorCentral(nullptr);
}

}  // namespace
