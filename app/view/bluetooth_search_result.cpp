/*
 * Runs the sensor search screen: it puts a BleController into the navigator's registry, requests
 * permissions, starts a scan and rebuilds whenever the controller reports a change in devices,
 * connection or scan error. rebuild picks one of four pages of a stacked area from that state and
 * recreates the cards only when the device ids change. Tapping a card connects, retries once and
 * then pushes ContentsFrameScreen on top. dispose, also run from the destructor, cancels the
 * indicator timer and detaches from the controller, after which scans and rebuilds do nothing.
 */
#include "view/bluetooth_search_result.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QScrollArea>
#include <QStackedWidget>
#include <QVBoxLayout>

#include "bluetooth/ble_controller.h"
#include "style.h"
#include "view/contents_frame.h"
#include "view/permissions.h"
#include "view/widgets/app_button.h"
#include "view/widgets/dashboard_card.h"
#include "view/widgets/icons.h"
#include "view/widgets/page.h"
#include "view/widgets/senvix_app_bar.h"
#include "view/widgets/spinner.h"
#include "view/widgets/text.h"

namespace {
// These indexes must follow the order of the addWidget calls on area_ in the constructor.
enum AreaPage { kConnected = 0, kList = 1, kWaiting = 2, kNoAdapter = 3 };

QWidget* centred(QWidget* w) {
  auto* host = new QWidget;
  auto* box = new QVBoxLayout(host);
  // One part of stretch above and two below place the widget at about a third of the height.
  box->addStretch(1);
  box->addWidget(w, 0, Qt::AlignHCenter);
  box->addStretch(2);
  return host;
}
}  // namespace

BluetoothSearchResultScreen::BluetoothSearchResultScreen(Navigator& nav, QWidget* parent)
    : Screen(nav, parent), ble_(nav.registry().put(std::make_unique<BleController>())) {
  setObjectName(QStringLiteral("BluetoothSearchResultScreen"));
  QVBoxLayout* col = screenColumn(this);
  col->addWidget(new CustomAppBar(QStringLiteral("장비 연결")));

  auto* body = new QWidget;
  auto* box = new QVBoxLayout(body);
  box->setContentsMargins(20, 20, 20, 20);
  box->setSpacing(12);
  heading_ = makeLabel(QString(), 20, 700);
  heading_->setObjectName(QStringLiteral("resultHeading"));
  box->addWidget(heading_);

  area_ = new QStackedWidget;
  area_->addWidget(centred(new Spinner(60)));
  listHost_ = new QWidget;
  list_ = new QVBoxLayout(listHost_);
  list_->setContentsMargins(2, 2, 2, 2);
  list_->setSpacing(10);
  // The stretch stays the list's last item; rebuild deletes everything before it and inserts cards
  // ahead of it, keeping them at the top.
  list_->addStretch(1);
  area_->addWidget(makeScrollPage(listHost_));
  area_->addWidget(centred(new Spinner(40)));
  auto* noAdapter = new QWidget;
  auto* noAdapterBox = new QVBoxLayout(noAdapter);
  noAdapterBox->addStretch(1);
  QLabel* noAdapterTitle =
      makeLabel(QStringLiteral("블루투스 어댑터를 찾을 수 없습니다."), 17, 700);
  noAdapterTitle->setAlignment(Qt::AlignCenter);
  noAdapterTitle->setWordWrap(true);
  noAdapterBox->addWidget(noAdapterTitle);
  scanError_ = makeLabel(QString(), 13, 400, QColor(0x77, 0x77, 0x77));
  scanError_->setObjectName(QStringLiteral("scanError"));
  scanError_->setAlignment(Qt::AlignCenter);
  scanError_->setWordWrap(true);
  noAdapterBox->addWidget(scanError_);
  noAdapterBox->addStretch(2);
  area_->addWidget(noAdapter);
  box->addWidget(area_, 1);

  refresh_ = new AppButton(QString(), ButtonKind::outlined);
  refresh_->setObjectName(QStringLiteral("scanRefresh"));
  refresh_->setToolTip(QStringLiteral("다시 검색"));
  box->addWidget(refresh_);
  connect(refresh_, &QPushButton::clicked, this, [this]() {
    // Along with the disabled button, this keeps a second scan from starting while the indicator
    // runs.
    if (!isScanning_) _startScan();
  });
  col->addWidget(body, 1);

  connect(ble_, &BleController::deviceListChanged, this, &BluetoothSearchResultScreen::rebuild);
  connect(ble_, &BleController::connectionStatusChanged, this,
          &BluetoothSearchResultScreen::rebuild);
  connect(ble_, &BleController::scanErrorChanged, this, &BluetoothSearchResultScreen::rebuild);

  // Permissions are requested before the first scan, and rebuild runs last so the heading and page
  // match the controller's current list at once.
  _requestPermissions();
  _startScan();
  rebuild();
}

BluetoothSearchResultScreen::~BluetoothSearchResultScreen() {
  dispose();
}

void BluetoothSearchResultScreen::dispose() {
  navigator().scheduler().cancel(scanTimer_);
  scanTimer_ = 0;
  if (ble_) disconnect(ble_, nullptr, this, nullptr);
  ble_ = nullptr;
}

void BluetoothSearchResultScreen::_requestPermissions() {
  // Answers are not examined: a refusal only means the scan finds nothing.
  requestPermissions({AppPermission::bluetoothScan, AppPermission::bluetoothConnect,
                      AppPermission::bluetoothAdvertise, AppPermission::bluetooth,
                      AppPermission::location});
}

void BluetoothSearchResultScreen::setScanning(bool scanning) {
  isScanning_ = scanning;
  refresh_->setEnabled(!scanning);
  // Grey while scanning and black when idle; the border colour follows the icon's.
  const QColor c = scanning ? QColor(0x9e, 0x9e, 0x9e) : QColor(Qt::black);
  refresh_->setIcon(appIcon(AppIcon::refresh, c, 26));
  refresh_->setIconSize(QSize(26, 26));
  refresh_->setStyleSheet(
      QStringLiteral("QPushButton { border: 2px solid %1; }").arg(AppStyle::cssColor(c)));
}

void BluetoothSearchResultScreen::_startScan() {
  if (!ble_) return;
  setScanning(true);
  ble_->startScan();  // runs on; the indicator only covers its first seconds
  Scheduler& scheduler = navigator().scheduler();
  // Cancelling first keeps a single pending timer, so the button is enabled kScanIndicatorMs (5000
  // ms) after the latest start.
  scheduler.cancel(scanTimer_);
  scanTimer_ = scheduler.after(std::chrono::milliseconds(kScanIndicatorMs), [this]() {
    scanTimer_ = 0;
    setScanning(false);
  });
}

QWidget* BluetoothSearchResultScreen::listItem(const SensorDevice& device) {
  auto* content = new QWidget;
  auto* row = new QHBoxLayout(content);
  row->setContentsMargins(14, 10, 14, 10);
  row->setSpacing(14);
  auto* picture = new QLabel;
  // The image is scaled to twice the label size and marked with ratio 2, so it fills 80 by 150
  // logical pixels with double detail.
  const qreal dpr = 2.0;
  QPixmap pm = QPixmap(QStringLiteral(":/images/senvix_device_l.png"))
                   .scaled(QSize(80, 150) * dpr, Qt::KeepAspectRatio, Qt::SmoothTransformation);
  pm.setDevicePixelRatio(dpr);
  picture->setPixmap(pm);
  picture->setFixedSize(80, 150);
  picture->setAlignment(Qt::AlignCenter);
  row->addWidget(picture);
  auto* texts = new QVBoxLayout;
  texts->addStretch(1);
  QLabel* name = makeLabel(device.nameText(), 18, 700);
  name->setObjectName(QStringLiteral("deviceName"));
  QLabel* id = makeLabel(device.deviceId, 13, 400, QColor(0x77, 0x77, 0x77));
  id->setObjectName(QStringLiteral("deviceId"));
  texts->addWidget(name);
  texts->addWidget(id);
  texts->addStretch(1);
  row->addLayout(texts, 1);
  auto* card = new DashboardCard(content, -1, 2, Qt::white, {}, true);
  // itemFor finds cards by this property.
  card->setProperty("deviceId", device.deviceId);
  card->setOnTap([this, device]() {
    // Taps are ignored while a connection runs, so only one connection attempt is made at a time.
    if (!isConnecting_) _onSelectDevice(device);
  });
  return card;
}

QWidget* BluetoothSearchResultScreen::itemFor(const QString& deviceId) const {
  for (QWidget* w : listHost_->findChildren<DashboardCard*>()) {
    if (w->property("deviceId").toString() == deviceId) return w;
  }
  return nullptr;
}

void BluetoothSearchResultScreen::rebuild() {
  if (!ble_) return;
  const QList<SensorDevice>& devices = ble_->deviceList();
  heading_->setText(QString::number(devices.size()) + QStringLiteral("개의 장비를 찾았습니다"));
  // Rebuild the entries only when the set changed.
  QStringList ids;
  for (const SensorDevice& d : devices) ids << d.deviceId;
  // The ordered id lists are compared: [A, B] becoming [A, B, C] or [B, A] recreates every card,
  // while a connection or error change alone keeps them.
  if (listHost_->property("ids").toStringList() != ids) {
    listHost_->setProperty("ids", ids);
    // A count above one means cards remain before the trailing stretch; each widget is deleted
    // before its layout item.
    while (list_->count() > 1) {
      QLayoutItem* item = list_->takeAt(0);
      delete item->widget();
      delete item;
    }
    for (int i = 0; i < devices.size(); ++i) list_->insertWidget(i, listItem(devices[i]));
  }
  // Priority: a link or a connection in progress, then found devices, then a scan error, then the
  // waiting spinner.
  if (ble_->connectionStatus() != BleConnectStatus::disconnected || isConnecting_) {
    area_->setCurrentIndex(kConnected);
  } else if (!devices.isEmpty()) {
    area_->setCurrentIndex(kList);
  } else if (!ble_->scanError().isEmpty()) {
    // Nothing will be found: say why instead of waiting forever.
    scanError_->setText(ble_->scanError());
    area_->setCurrentIndex(kNoAdapter);
  } else {
    area_->setCurrentIndex(kWaiting);
  }
}

QCoro::Task<> BluetoothSearchResultScreen::_onSelectDevice(SensorDevice device) {
  // The screen or controller can be destroyed while a connection is awaited, so each resume checks
  // both guarded pointers; nav and scheduler are taken before the first await.
  QPointer<BluetoothSearchResultScreen> self(this);
  QPointer<BleController> ble(ble_);
  Navigator* nav = &navigator();
  Scheduler* scheduler = &nav->scheduler();
  isConnecting_ = true;
  // With isConnecting_ set, rebuild shows the large spinner page.
  rebuild();
  co_await ble->connectToDevice(device);
  if (!self || !ble) co_return;
  // One retry after kRetryDelayMs (500 ms); the second attempt's result is not checked before
  // going on.
  if (ble->connectionStatus() != BleConnectStatus::connected) {
    co_await scheduler->delay(std::chrono::milliseconds(kRetryDelayMs));
    if (!self || !ble) co_return;
    co_await ble->connectToDevice(device);
    if (!self || !ble) co_return;
  }
  // Cleared before the push so that rebuild picks the page from the connection status alone.
  isConnecting_ = false;
  rebuild();
  // Also after a failed retry: the frame then runs without a sensor. The frame
  // goes on top (rather than replacing the stack) so the link controller it
  // shares stays registered; the frame cannot be left by a back action, so
  // nothing below it is reachable.
  nav->push<ContentsFrameScreen>();
}
