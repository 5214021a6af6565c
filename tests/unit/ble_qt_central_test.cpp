#include <gtest/gtest.h>

#include <QElapsedTimer>

#include "bluetooth/ble_controller.h"
#include "bluetooth/qt_ble_central.h"
#include "core/qt_scheduler.h"
#include "support/fake_ble_central.h"

using testsupport::DiagCapture;

namespace {

// This machine has no Bluetooth adapter: the real backend must fail at once, say why, and
// leave the controller disconnected.
TEST(QtBleCentral, WithoutAnAdapterEveryStepFailsCleanly) {
  DiagCapture diag;
  QtScheduler scheduler;
  QtBleCentral central(scheduler);
  if (central.adapterState() == BleAdapterState::poweredOn) {
    GTEST_SKIP() << "a Bluetooth adapter is present";
  }
  BleController ble(&central);
  ble.onInit();
  QElapsedTimer clock;
  clock.start();

  QCoro::waitFor(ble.startScan());
  EXPECT_TRUE(diag.anyStartsWith(QStringLiteral("Scan error: ")))
      << diag.lines.join('\n').toStdString();
  EXPECT_TRUE(ble.deviceList().isEmpty());

  QCoro::waitFor(ble.connectToDevice(
      SensorDevice{QStringLiteral("00:11:22:33:44:55"), QStringLiteral("Senvix-PPG")}));
  EXPECT_TRUE(diag.anyStartsWith(QStringLiteral("Connection error: ")))
      << diag.lines.join('\n').toStdString();
  EXPECT_EQ(ble.connectionStatus(), BleConnectStatus::disconnected);

  QCoro::waitFor(ble.writeCMDToDevice(QStringLiteral("\nset ppg_enable 1\n")));
  EXPECT_TRUE(diag.contains(QStringLiteral("UART Service not found")));
  ble.onClose();
  EXPECT_EQ(central.adapterState(), BleAdapterState::unavailable);
  // Not a timing assertion: a hang would have hit the operation timeouts (10 s and more).
  EXPECT_LT(clock.elapsed(), 9000);
}

}  // namespace
