/*
 * Shows the idle search screen with a drawn Bluetooth circle. Pressing find marks the screen as
 * searching, loops a ring animation and schedules, after kSearchMs, a return to idle followed by a
 * push of BluetoothSearchResultScreen. setSearching keeps the status text, button page, painter
 * and file button in step and emits isSearchingChanged only on a real change.
 */
#include "view/bluetooth_start.h"

#include <QEasingCurve>
#include <QLabel>
#include <QPainter>
#include <QStackedWidget>
#include <QVBoxLayout>
#include <QVariantAnimation>

#include "style.h"
#include "view/bluetooth_search_result.h"
#include "view/bt_data_list.h"
#include "view/widgets/app_button.h"
#include "view/widgets/icons.h"
#include "view/widgets/page.h"
#include "view/widgets/senvix_app_bar.h"
#include "view/widgets/text.h"
#include "viewModel/user_viewmodel.h"

namespace {
const QString kIdleText =
    QStringLiteral("장비의 전원을 켜주세요\n아래 버튼을 눌러 탐색을 시작합니다");
const QString kSearchingText = QStringLiteral("장비를 찾는 중 입니다");
// Ring radius at the end of each cycle, where the ring has faded out fully.
constexpr double kMaxRadius = 250.0;
// Diameter of the filled circle at full scale.
constexpr double kCircle = 250.0;
}  // namespace

BluetoothAnimationPainter::BluetoothAnimationPainter(QWidget* parent) : QWidget(parent) {
  setMinimumHeight(300);
}

void BluetoothAnimationPainter::setRing(double radius, double strokeWidth) {
  radius_ = radius;
  strokeWidth_ = strokeWidth;
  update();
}

void BluetoothAnimationPainter::setSearching(bool searching) {
  searching_ = searching;
  update();
}

void BluetoothAnimationPainter::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  const QPointF c = QRectF(rect()).center();
  // The circle shrinks to fit with 40 px of margin: at a width of 200 the scale is 160 / 250 =
  // 0.64, so d = 160 and the icon is 67 px; the ring radius is not scaled.
  const double scale = std::min(1.0, (width() - 40) / kCircle);
  const double d = kCircle * scale;
  if (searching_ && strokeWidth_ > 0.0) {
    QColor ring = AppColors::primary;
    // Opacity falls linearly with the radius, e.g. 1.0 at 0 and 0.5 at 125.
    ring.setAlphaF(std::clamp(1.0 - radius_ / kMaxRadius, 0.0, 1.0));
    p.setPen(QPen(ring, strokeWidth_));
    p.setBrush(Qt::NoBrush);
    p.drawEllipse(c, radius_, radius_);
  }
  // Drawn after the ring so the filled circle covers its inner part.
  p.setPen(Qt::NoPen);
  p.setBrush(searching_ ? AppColors::primary : AppColors::idleCircle);
  p.drawEllipse(c, d / 2, d / 2);
  const int icon = static_cast<int>(d * 0.42);
  p.drawPixmap(QPointF(c.x() - icon / 2.0, c.y() - icon / 2.0),
               iconPixmap(AppIcon::bluetooth, icon, Qt::white));
}

BlueToothSearchScreen::BlueToothSearchScreen(Navigator& nav, QWidget* parent)
    : Screen(nav, parent) {
  setObjectName(QStringLiteral("BlueToothSearchScreen"));
  QVBoxLayout* col = screenColumn(this);
  // "파일 관리" is offered only to a signed-in user and hidden while searching.
  fileButton_ = new AppButton(QStringLiteral("파일 관리"), ButtonKind::text);
  fileButton_->setObjectName(QStringLiteral("fileManagementButton"));
  connect(fileButton_, &QPushButton::clicked, this,
          [this]() { navigator().push<BtDataListScreen>(); });
  col->addWidget(new CustomAppBar(QStringLiteral("장비 연결"), {fileButton_}));
  // find may give null when no UserViewModel is registered; the file button then stays hidden.
  userViewModel_ = nav.registry().find<UserViewModel>();
  if (userViewModel_) {
    connect(userViewModel_, &UserViewModel::userListChanged, this,
            [this]() { updateFileButton(); });
  }
  updateFileButton();

  auto* body = new QWidget;
  auto* box = new QVBoxLayout(body);
  box->setContentsMargins(24, 32, 24, 24);
  box->setSpacing(12);
  QLabel* heading = makeLabel(QStringLiteral("Senvix 장비를 탐색합니다"), 22, 700);
  heading->setAlignment(Qt::AlignCenter);
  box->addWidget(heading);
  status_ = makeLabel(kIdleText, 15, 400, QColor(0x66, 0x66, 0x66));
  status_->setObjectName(QStringLiteral("searchStatus"));
  status_->setAlignment(Qt::AlignCenter);
  status_->setMinimumHeight(44);
  box->addWidget(status_);
  painter_ = new BluetoothAnimationPainter;
  box->addWidget(painter_, 1);

  buttons_ = new QStackedWidget;
  buttons_->setFixedHeight(AppStyle::buttonHeight + 8);
  auto* find = new AppButton(QStringLiteral("장비 찾기"), ButtonKind::filled);
  find->setObjectName(QStringLiteral("findButton"));
  auto* refresh = new AppButton(QStringLiteral("새로 고침"), ButtonKind::outlined);
  refresh->setObjectName(QStringLiteral("refreshButton"));
  buttons_->addWidget(find);
  buttons_->addWidget(refresh);
  box->addWidget(buttons_);
  col->addWidget(body, 1);
  connect(find, &QPushButton::clicked, this, [this]() {
    // Searching state first, then the animation, then the timer that ends the search.
    _startSearchingDevices();
    _startAnimation();
    _refrechSearchingDevices();
  });
  initAnimation();
}

BlueToothSearchScreen::~BlueToothSearchScreen() {
  // Cancelling keeps the pending search from running against a destroyed screen.
  navigator().scheduler().cancel(searchTimer_);
}

void BlueToothSearchScreen::initAnimation() {
  animation_ = new QVariantAnimation(this);
  animation_->setDuration(kSearchMs);
  animation_->setStartValue(0.0);
  animation_->setEndValue(1.0);
  animation_->setLoopCount(-1);  // restarts from 0 whenever it completes
  connect(animation_, &QVariantAnimation::valueChanged, this,
          [this](const QVariant& v) { setAnimationProgress(v.toDouble()); });
}

void BlueToothSearchScreen::setAnimationProgress(double t) {
  // OutCubic makes the ring grow fast then slow while the stroke thins from 10 to 0; at t = 0.5
  // eased is 0.875, giving radius 218.75 and stroke 1.25.
  const double eased = QEasingCurve(QEasingCurve::OutCubic).valueForProgress(t);
  painter_->setRing(eased * kMaxRadius, 10.0 * (1.0 - eased));
}

void BlueToothSearchScreen::setSearching(bool searching) {
  // Repeated calls with the same value change nothing and emit nothing.
  if (isSearching_ == searching) return;
  isSearching_ = searching;
  status_->setText(searching ? kSearchingText : kIdleText);
  // Page 1 replaces the find button with the outlined refresh button.
  buttons_->setCurrentIndex(searching ? 1 : 0);
  painter_->setSearching(searching);
  updateFileButton();
  emit isSearchingChanged(searching);
}

void BlueToothSearchScreen::updateFileButton() {
  fileButton_->setVisible(!isSearching_ && userViewModel_ && userViewModel_->isLoggedin());
}

void BlueToothSearchScreen::_startSearchingDevices() {
  setSearching(true);
}

void BlueToothSearchScreen::_startAnimation() {
  // Stopping first makes a second press restart the ring from 0.
  animation_->stop();
  animation_->start();
}

void BlueToothSearchScreen::_refrechSearchingDevices() {
  Scheduler& scheduler = navigator().scheduler();
  // A new press replaces a pending timer rather than adding a second push.
  scheduler.cancel(searchTimer_);
  searchTimer_ = scheduler.after(std::chrono::milliseconds(kSearchMs), [this]() {
    searchTimer_ = 0;
    _stopSearchingDevices();
    // The screen is back to idle before the result screen is pushed, so it is idle when returned
    // to.
    navigator().push<BluetoothSearchResultScreen>();
  });
}

void BlueToothSearchScreen::_stopSearchingDevices() {
  animation_->stop();
  // Resets the ring to radius 0 and stroke 10; the painter skips the ring anyway once searching is
  // off.
  setAnimationProgress(0.0);
  setSearching(false);
}
