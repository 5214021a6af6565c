#pragma once
// The search result screen: scans, lists the sensors found and connects to the
// one tapped (with one retry), then opens the main frame.

#include <QCoro/QCoroTask>

#include "bluetooth/ble_central.h"
#include "view/navigator.h"

class QLabel;
class QStackedWidget;
class QVBoxLayout;
class AppButton;
class BleController;

class BluetoothSearchResultScreen : public Screen {
  Q_OBJECT
 public:
  static constexpr int kScanIndicatorMs = 5000;
  static constexpr int kRetryDelayMs = 500;

  explicit BluetoothSearchResultScreen(Navigator& navigator, QWidget* parent = nullptr);
  ~BluetoothSearchResultScreen() override;

  void _requestPermissions();
  void _startScan();
  QWidget* listItem(const SensorDevice& device);
  QCoro::Task<> _onSelectDevice(SensorDevice device);

  bool isScanning() const { return isScanning_; }
  bool isConnecting() const { return isConnecting_; }
  BleController* bleController() const { return ble_; }
  QLabel* heading() const { return heading_; }
  AppButton* refreshButton() const { return refresh_; }
  // "블루투스 어댑터를 찾을 수 없습니다." and the platform's reason, shown instead of the
  // waiting indicator when the scan could not run.
  QLabel* scanErrorText() const { return scanError_; }
  // The list entry for a device id (tests).
  QWidget* itemFor(const QString& deviceId) const;

  void dispose() override;

 private:
  void setScanning(bool scanning);
  void rebuild();

  BleController* ble_;
  bool isScanning_ = false;
  bool isConnecting_ = false;
  Scheduler::Handle scanTimer_ = 0;
  QLabel* heading_;
  QStackedWidget* area_;
  QWidget* listHost_;
  QVBoxLayout* list_;
  AppButton* refresh_;
  QLabel* scanError_;
};
