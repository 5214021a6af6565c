/*
 * Draws a 100-degree arc over a pale full ring, turned by a looping 1.2-second animation from 0 to
 * 360 degrees. The animation runs only between show and hide events, and each step stores the
 * angle and repaints.
 */
#include "view/widgets/spinner.h"

#include <QPainter>
#include <QVariantAnimation>

#include "style.h"

Spinner::Spinner(int diameter, QWidget* parent)
    : QWidget(parent), diameter_(diameter), animation_(new QVariantAnimation(this)) {
  // The extra 8 pixels give a 4-pixel margin on each side.
  setFixedSize(diameter + 8, diameter + 8);
  animation_->setStartValue(0.0);
  animation_->setEndValue(360.0);
  animation_->setDuration(1200);
  animation_->setLoopCount(-1);
  connect(animation_, &QVariantAnimation::valueChanged, this, [this](const QVariant& v) {
    angle_ = v.toDouble();
    update();
  });
}

void Spinner::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  animation_->start();
}

void Spinner::hideEvent(QHideEvent* event) {
  QWidget::hideEvent(event);
  animation_->stop();
}

void Spinner::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  // The stroke is a twelfth of the diameter but at least 3, e.g. 48 gives 4 and 24 gives 3.
  const double stroke = std::max(3.0, diameter_ / 12.0);
  const QRectF r(4 + stroke / 2, 4 + stroke / 2, diameter_ - stroke, diameter_ - stroke);
  p.setPen(QPen(QColor(0xE3, 0xE5, 0xEE), stroke));
  p.drawEllipse(r);
  p.setPen(QPen(AppColors::primary, stroke, Qt::SolidLine, Qt::RoundCap));
  // Qt arc angles are in sixteenths of a degree; the negative start makes the arc move clockwise
  // as angle_ grows.
  p.drawArc(r, static_cast<int>(-angle_ * 16), 100 * 16);
}
