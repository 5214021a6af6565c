/*
 * Paints a rounded card face and its shadow around one child, and runs an optional callback on a
 * release inside the widget. setElevationAnimated records the new target at once, while a lazily
 * created animation moves shownElevation_, the value paintEvent draws, toward that target.
 */
#include "view/widgets/dashboard_card.h"

#include <QMouseEvent>
#include <QPainter>
#include <QVBoxLayout>
#include <QVariantAnimation>

#include <algorithm>

DashboardCard::DashboardCard(QWidget* child, int height, double elevation, const QColor& color,
                             std::function<void()> onTap, bool clickable, QWidget* parent)
    : QFrame(parent),
      child_(child),
      elevation_(elevation),
      shownElevation_(elevation),
      color_(color),
      onTap_(std::move(onTap)) {
  // The shadow is painted here, inside a small margin: a graphics effect would re-render the
  // live charts inside the card on every frame.
  auto* box = new QVBoxLayout(this);
  // Margins of 6, 4, 6 and 8 leave room for the shadow, with more space below than above.
  // paintEvent trims the same amounts to find the card face.
  box->setContentsMargins(kShadow, kShadow - 2, kShadow, kShadow + 2);
  if (child_) box->addWidget(child_);
  if (height > 0) setFixedHeight(height + 2 * kShadow);
  setClickable(clickable);
}

void DashboardCard::setClickable(bool clickable) {
  setCursor(clickable ? Qt::PointingHandCursor : Qt::ArrowCursor);
}

void DashboardCard::setColor(const QColor& color) {
  color_ = color;
  update();
}

void DashboardCard::setElevationAnimated(double elevation) {
  if (elevation == elevation_) return;
  if (!animation_) {
    animation_ = new QVariantAnimation(this);
    animation_->setDuration(200);
    connect(animation_, &QVariantAnimation::valueChanged, this, [this](const QVariant& v) {
      shownElevation_ = v.toDouble();
      update();
    });
  }
  animation_->stop();
  animation_->setStartValue(elevation_);
  animation_->setEndValue(elevation);
  elevation_ = elevation;
  animation_->start();
}

void DashboardCard::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  const QRectF card = QRectF(rect()).adjusted(kShadow, kShadow - 2, -kShadow, -kShadow - 2);
  // A soft shadow: a few widening rings whose spread and offset follow the elevation.
  const double e = std::clamp(shownElevation_, 0.0, 8.0);
  p.setPen(Qt::NoPen);
  const int rings = 5;
  // The outer, fainter rings are drawn first so the inner, darker ones cover them. At elevation 4
  // the alpha runs from 5 for the outermost ring to 18 for the innermost.
  for (int i = rings; i >= 1; --i) {
    const double spread = e * 0.5 * i / rings;
    const int alpha = static_cast<int>(10 + e * 1.5) / i + 2;
    p.setBrush(QColor(0, 0, 0, std::min(60, alpha)));
    p.drawRoundedRect(card.adjusted(-spread, -spread + e * 0.3, spread, spread + e * 0.4),
                      8 + spread, 8 + spread);
  }
  p.setBrush(color_);
  p.drawRoundedRect(card, 8, 8);
}

void DashboardCard::mouseReleaseEvent(QMouseEvent* event) {
  QFrame::mouseReleaseEvent(event);
  if (onTap_ && rect().contains(event->position().toPoint())) onTap_();
}
