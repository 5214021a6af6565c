#pragma once
// The one sensor link controller: scans for sensors, connects to the chosen one, discovers and
// subscribes its notifying characteristics, writes text commands to it, and owns the sample
// queues that the decoder fills and the measurement run drains. Every Bluetooth failure is
// caught here and written as a diagnostic line; callers learn the outcome from the state.

#include <QList>
#include <QMap>
#include <QObject>
#include <QString>
#include <QStringList>

#include <QCoro/QCoroTask>

#include <deque>
#include <optional>

#include "bluetooth/ble_central.h"
#include "bluetooth/ble_status.h"
#include "bluetooth/frame_decoder.h"
#include "core/controller_registry.h"

// Identifiers of the chart redraw notifications.
inline constexpr char kChartRefreshId[] = "chart";
inline constexpr char kHrChartRefreshId[] = "hr_chart";
inline constexpr char kAxisChartRefreshId[] = "axis_chart";

class BleController : public QObject, public Controller {
  Q_OBJECT
  Q_PROPERTY(bool isMeasuring READ isMeasuring WRITE setIsMeasuring NOTIFY isMeasuringChanged)
  Q_PROPERTY(QList<SensorDevice> deviceList READ deviceList NOTIFY deviceListChanged)
  Q_PROPERTY(BleConnectStatus connectionStatus READ connectionStatus NOTIFY connectionStatusChanged)
  Q_PROPERTY(QString scanError READ scanError NOTIFY scanErrorChanged)
 public:
  // The queues keep at most this many of the newest elements. A run drains them every second,
  // so it never reaches the bound; an idle connected sensor no longer grows them forever.
  static constexpr std::size_t kMaxQueuedFrames = 6000;  // 60 s at up to 100 frames/s
  static constexpr std::size_t kMaxQueuedBatteryFrames = 600;

  // Service UUID -> characteristic UUIDs to subscribe, all lower case.
  static const QMap<QString, QStringList>& subscriptionMap();
  // The services a sensor advertises; a scan reports only devices with one of them.
  static QStringList scanServiceUuids();

  // `central` is not owned and must outlive the controller; without one (nullptr and no
  // default central installed) every Bluetooth operation fails with a diagnostic line.
  explicit BleController(BleCentral* central = nullptr, QObject* parent = nullptr);
  ~BleController() override;

  // Registers the availability, scan-result, connection and value callbacks.
  void onInit() override;
  // Stops scanning, disconnects and clears the PPG and inertial queues.
  void onClose() override;

  BleCentral* central() const { return central_; }

  // Empties deviceList and scans until stopScan.
  QCoro::Task<> startScan();
  void stopScan();
  // Completes when the attempt has ended; read connectionStatus for the outcome.
  QCoro::Task<> connectToDevice(SensorDevice device);
  QCoro::Task<> disconnectFromDevice();
  // Stores the services and subscribes the characteristics of subscriptionMap that notify or
  // indicate, one request at a time; the first failure ends it.
  QCoro::Task<> discoverServices(QString deviceId);
  // Writes the command (one byte per UTF-16 unit, its low 8 bits) to the UART write
  // characteristic, with response. True when the sensor accepted it; callers need not wait.
  QCoro::Task<bool> writeCMDToDevice(QString command);
  QCoro::Task<bool> writeDataToDevice(QString command);

  bool isMeasuring() const { return isMeasuring_; }
  void setIsMeasuring(bool measuring);
  const QList<SensorDevice>& deviceList() const { return deviceList_; }
  const std::optional<SensorDevice>& selectedDevice() const { return selectedDevice_; }
  BleConnectStatus connectionStatus() const { return connectionStatus_; }
  const QList<GattService>& discoveredServices() const { return discoveredServices_; }
  // The level of the newest battery frame, kept for the life of the link (the screens that show
  // it are rebuilt); absent until the first battery frame.
  std::optional<double> lastBatteryLevel() const { return lastBatteryLevel_; }
  // Why the latest scan could not run (no adapter, adapter off), in the platform's words;
  // empty while scanning works.
  const QString& scanError() const { return scanError_; }

  // No connect, discovery, write or disconnect is under way. Those run on without anyone
  // waiting; whoever ends the program lets the clock run until the link is quiet, so that none
  // is left suspended (and its memory lost) when the clock stops.
  bool isQuiet() const { return busy_ == 0; }

  // Asks whatever shows `id` ("chart", "hr_chart", "axis_chart") to redraw.
  void update(const QString& id) { emit refreshRequested(id); }

  // Decodes one notification into the queues.
  void _handleIncomingData(const QString& characteristicUuid, const QByteArray& value);

  std::deque<double> ppgQueue;
  std::deque<Vec3> accQueue;
  std::deque<Vec3> gyroQueue;
  std::deque<Vec3> magQueue;
  std::deque<double> batteryLevelQueue;
  std::deque<double> batteryStatusQueue;

 signals:
  void isMeasuringChanged(bool measuring);
  void deviceListChanged();
  void selectedDeviceChanged();
  void connectionStatusChanged(BleConnectStatus status);
  void discoveredServicesChanged();
  // Discovery and every subscription of `deviceId` succeeded: notifications will flow.
  void servicesReady(const QString& deviceId);
  void lastBatteryLevelChanged();
  void scanErrorChanged();
  void refreshRequested(const QString& id);

 private:
  class Busy;

  void onAdapterStateChanged(BleAdapterState state);
  void onDeviceFound(const SensorDevice& device);
  void onConnectionChanged(const QString& deviceId, bool connected, const QString& error);
  void onValueChanged(const QString& deviceId, const QString& characteristicUuid,
                      const QByteArray& value);
  QCoro::Task<bool> writeCommand(QString command, QString failurePrefix);
  void setSelectedDevice(std::optional<SensorDevice> device);
  void clearSampleQueues();
  void setScanError(const QString& error);

  BleCentral* central_;
  bool isMeasuring_ = false;
  QList<SensorDevice> deviceList_;
  std::optional<SensorDevice> selectedDevice_;
  BleConnectStatus connectionStatus_ = BleConnectStatus::disconnected;
  QList<GattService> discoveredServices_;
  std::optional<double> lastBatteryLevel_;
  QString scanError_;
  int busy_ = 0;
};
