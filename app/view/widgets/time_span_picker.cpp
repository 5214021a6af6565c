/*
 * A WheelColumn shows its value in a highlighted middle band with up to two neighbours above and
 * below. Wheel, drag, click and keys all change it through setValue, which clamps and emits
 * valueChanged only on a real change. TimeSpanPicker lays out hour, minute and second columns and
 * combines them into one span. Its setting_ flag silences changed while setValue writes the three
 * wheels, so a programmatic set emits nothing, while each user turn of a wheel emits changed with
 * the whole span.
 */
#include "view/widgets/time_span_picker.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QWheelEvent>

#include "style.h"

namespace {
constexpr int kVisibleRows = 5;
}

WheelColumn::WheelColumn(int maximum, const QString& unit, QWidget* parent)
    : QWidget(parent), maximum_(maximum), unit_(unit) {
  setFocusPolicy(Qt::StrongFocus);
  setCursor(Qt::OpenHandCursor);
  setMinimumWidth(80);
}

int WheelColumn::rowHeight() const {
  // A fifth of the height but at least 20, e.g. 300 high gives 60-pixel rows.
  return std::max(20, height() / kVisibleRows);
}

void WheelColumn::setValue(int value) {
  value = std::clamp(value, 0, maximum_);
  if (value == value_) return;
  value_ = value;
  update();
  emit valueChanged(value_);
}

void WheelColumn::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  const int rh = rowHeight();
  const int mid = height() / 2;
  // The selection band.
  p.setPen(Qt::NoPen);
  p.setBrush(QColor(0xEE, 0xF0, 0xF6));
  p.drawRoundedRect(QRectF(2, mid - rh / 2.0, width() - 4, rh), 6, 6);
  for (int k = -kVisibleRows / 2; k <= kVisibleRows / 2; ++k) {
    const int v = value_ + k;
    // Values outside 0..maximum leave their rows empty, so nothing is drawn above 0.
    if (v < 0 || v > maximum_) continue;
    const QRect r(0, mid - rh / 2 + k * rh, width(), rh);
    const bool current = k == 0;
    p.setFont(AppStyle::appFont(current ? 22 : 17, current ? QFont::DemiBold : QFont::Normal));
    QColor c = current ? QColor(0x22, 0x22, 0x22) : QColor(0x9A, 0x9A, 0x9A);
    // The outermost rows, two away from the current value, are faded.
    if (std::abs(k) == 2) c.setAlpha(110);
    p.setPen(c);
    p.drawText(r, Qt::AlignCenter, current ? QString::number(v) + unit_ : QString::number(v));
  }
  if (hasFocus()) {
    p.setPen(QPen(AppColors::primary, 1));
    p.setBrush(Qt::NoBrush);
    p.drawRoundedRect(QRectF(2, mid - rh / 2.0, width() - 4, rh), 6, 6);
  }
}

void WheelColumn::wheelEvent(QWheelEvent* event) {
  // Deltas add up until they reach a full notch of 120: two deltas of 60 make one step. Turning up
  // gives a smaller value, matching the smaller numbers drawn above.
  wheelRemainder_ += event->angleDelta().y();
  const int steps = wheelRemainder_ / 120;
  wheelRemainder_ -= steps * 120;
  if (steps != 0) setValue(value_ - steps);
  event->accept();
}

void WheelColumn::mousePressEvent(QMouseEvent* event) {
  pressY_ = event->position().y();
  pressValue_ = value_;
  dragged_ = false;
  // Taking focus here lets the arrow and page keys act on this column after a click.
  setFocus(Qt::MouseFocusReason);
}

void WheelColumn::mouseMoveEvent(QMouseEvent* event) {
  if (!(event->buttons() & Qt::LeftButton)) return;
  const double dy = event->position().y() - pressY_;
  // A 4-pixel dead zone separates a click from a drag; once exceeded the press stays a drag.
  if (std::abs(dy) > 4) dragged_ = true;
  // The value follows the distance from the press point: with 60-pixel rows, dragging down 130
  // pixels gives int(2.16) = 2, the press value minus 2.
  if (dragged_) setValue(pressValue_ - static_cast<int>(dy / rowHeight()));
}

void WheelColumn::mouseReleaseEvent(QMouseEvent* event) {
  // A release that ends a drag is not also taken as a click.
  if (dragged_) return;
  // A click on a neighbouring number turns the wheel to it.
  const double offset = event->position().y() - height() / 2.0;
  // With 300 high and a click at y = 30, offset -120 rounds to -2 rows, so the value drops by 2.
  const int rows = static_cast<int>(std::lround(offset / rowHeight()));
  if (rows != 0) setValue(value_ + rows);
}

void WheelColumn::keyPressEvent(QKeyEvent* event) {
  switch (event->key()) {
    case Qt::Key_Up:
      setValue(value_ - 1);
      break;
    case Qt::Key_Down:
      setValue(value_ + 1);
      break;
    case Qt::Key_PageUp:
      setValue(value_ - 10);
      break;
    case Qt::Key_PageDown:
      setValue(value_ + 10);
      break;
    default:
      // Other keys, such as Tab, go on to the base handler.
      QWidget::keyPressEvent(event);
  }
}

TimeSpanPicker::TimeSpanPicker(std::chrono::seconds initial, QWidget* parent)
    : QWidget(parent),
      hours_(new WheelColumn(23, QStringLiteral("시"))),
      minutes_(new WheelColumn(59, QStringLiteral("분"))),
      seconds_(new WheelColumn(59, QStringLiteral("초"))) {
  setObjectName(QStringLiteral("timeSpanPicker"));
  setFixedSize(300, 300);
  auto* row = new QHBoxLayout(this);
  row->setContentsMargins(0, 0, 0, 0);
  row->setSpacing(6);
  for (WheelColumn* w : {hours_, minutes_, seconds_}) {
    row->addWidget(w, 1);
    connect(w, &WheelColumn::valueChanged, this, [this]() {
      if (!setting_) emit changed(value());
    });
  }
  setValue(initial);
}

std::chrono::seconds TimeSpanPicker::value() const {
  // E.g. wheels at 1, 2 and 3 give 3723 seconds.
  return std::chrono::seconds(hours_->value() * 3600 + minutes_->value() * 60 + seconds_->value());
}

void TimeSpanPicker::setValue(std::chrono::seconds value) {
  // Longer texts than the wheels hold (minutes past 59 are readable) are shown as the nearest
  // span they can show.
  const qint64 total = std::max<qint64>(0, value.count());
  // Set before the first wheel is written so none of the three valueChanged signals emits changed.
  setting_ = true;
  // 3723 seconds gives 1, 2 and 3; 90000 seconds caps the hours at 23 with minutes and seconds 0.
  hours_->setValue(static_cast<int>(std::min<qint64>(total / 3600, 23)));
  minutes_->setValue(static_cast<int>(total / 60 % 60));
  seconds_->setValue(static_cast<int>(total % 60));
  setting_ = false;
}
