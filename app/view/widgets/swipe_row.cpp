/*
 * Wraps a content widget with a delete button and lets a leftward drag pull the content aside to
 * uncover a red delete area. Mouse input reaches the same pressAt, moveTo and releaseAt steps both
 * on the row itself and through an event filter on the content and on its children present at
 * construction, so a drag that starts over a child still swipes. A release past 35% of the width
 * calls requestDelete; shorter swipes spring back. The delete button and the bare Delete key also
 * go through requestDelete.
 */
#include "view/widgets/swipe_row.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <QToolButton>

#include "style.h"

namespace {
// A horizontal pull longer than this starts a swipe (smaller ones are clicks and selections).
constexpr int kSwipeStart = 16;
// Share of the row's width a swipe must cover to delete.
constexpr double kSwipeDelete = 0.35;
}  // namespace

SwipeRow::SwipeRow(QWidget* content, std::function<void()> onDelete, QWidget* parent)
    : QWidget(parent), content_(content), onDelete_(std::move(onDelete)) {
  setFocusPolicy(Qt::StrongFocus);
  auto* row = new QHBoxLayout(this);
  row->setContentsMargins(0, 2, 0, 2);
  row->setSpacing(4);
  row->addWidget(content_, 1);
  // Created without a parent; adding it to the row layout reparents it into this row.
  delete_ = new QToolButton;
  delete_->setObjectName(QStringLiteral("rowDeleteButton"));
  delete_->setText(QStringLiteral("✕"));
  delete_->setToolTip(QStringLiteral("삭제"));
  delete_->setAutoRaise(true);
  delete_->setCursor(Qt::PointingHandCursor);
  delete_->setFixedSize(32, 32);
  delete_->setStyleSheet(
      QStringLiteral("QToolButton { color: #9a9a9a; font-size: 15px; }"
                     "QToolButton:hover { color: #d32f2f; }"));
  row->addWidget(delete_, 0, Qt::AlignVCenter);
  connect(delete_, &QToolButton::clicked, this, &SwipeRow::requestDelete);
  content_->installEventFilter(this);
  // Only children existing now get the filter; widgets added to the content later do not swipe the
  // row.
  for (QWidget* w : content_->findChildren<QWidget*>()) w->installEventFilter(this);
}

void SwipeRow::requestDelete() {
  // The handler may delete this row (a rebuild): spring back first, touch nothing after.
  setOffset(0);
  if (onDelete_) onDelete_();
}

void SwipeRow::setOffset(int offset) {
  // Positive offsets are clamped to 0, so a rightward pull leaves the content at rest.
  offset_ = std::min(0, offset);
  content_->move(offset_, content_->y());
  // move() only shifts x; at rest the layout is invalidated so it places the content back in its
  // normal geometry.
  if (offset_ == 0 && layout()) layout()->invalidate();
  update();
}

void SwipeRow::pressAt(const QPointF& global) {
  pressed_ = true;
  swiping_ = false;
  pressGlobal_ = global;
}

bool SwipeRow::moveTo(const QPointF& global) {
  if (!pressed_) return false;
  const QPointF d = global - pressGlobal_;
  // A swipe starts only on a leftward pull over 16 pixels that is more horizontal than vertical: d
  // = (-20, 5) starts one, (-20, 25) does not, and no rightward pull ever does. Once started it
  // lasts until release.
  if (!swiping_ && d.x() < -kSwipeStart && std::abs(d.x()) > std::abs(d.y())) swiping_ = true;
  // The content follows the full drag distance, including the first 16 pixels.
  if (swiping_) setOffset(static_cast<int>(d.x()));
  return swiping_;
}

bool SwipeRow::releaseAt() {
  if (!pressed_) return false;
  pressed_ = false;
  if (!swiping_) return false;
  swiping_ = false;
  // For a 400-pixel row the threshold is 140: an offset of -150 deletes and -100 springs back.
  if (-offset_ > width() * kSwipeDelete) {
    requestDelete();
  } else {
    setOffset(0);
  }
  return true;
}

bool SwipeRow::eventFilter(QObject* watched, QEvent* event) {
  switch (event->type()) {
    case QEvent::MouseButtonPress: {
      auto* me = static_cast<QMouseEvent*>(event);
      if (me->button() == Qt::LeftButton) pressAt(me->globalPosition());
      // Presses are never consumed, so children still receive clicks.
      return false;
    }
    case QEvent::MouseMove:
      // Moves are consumed only while swiping, which keeps the child from also treating the drag
      // as its own.
      return moveTo(static_cast<QMouseEvent*>(event)->globalPosition());
    case QEvent::MouseButtonRelease: {
      // releaseAt may run onDelete, which can destroy this row; the guard tells whether it still
      // exists, and a destroyed row also makes the filter report the event as handled.
      QPointer<SwipeRow> self(this);
      const bool consumed = releaseAt();
      return consumed || !self;
    }
    default:
      return QWidget::eventFilter(watched, event);
  }
}

void SwipeRow::mousePressEvent(QMouseEvent* event) {
  if (event->button() == Qt::LeftButton) pressAt(event->globalPosition());
  QWidget::mousePressEvent(event);
}

void SwipeRow::mouseMoveEvent(QMouseEvent* event) {
  if (!moveTo(event->globalPosition())) QWidget::mouseMoveEvent(event);
}

void SwipeRow::mouseReleaseEvent(QMouseEvent* event) {
  QPointer<SwipeRow> self(this);
  // The base handler runs only for a release that ended no swipe, and only if the row still
  // exists.
  if (!releaseAt() && self) QWidget::mouseReleaseEvent(event);
}

void SwipeRow::keyPressEvent(QKeyEvent* event) {
  // Only Delete without modifiers deletes; other combinations go to the base handler.
  if (event->key() == Qt::Key_Delete && event->modifiers() == Qt::NoModifier) {
    requestDelete();
    return;
  }
  QWidget::keyPressEvent(event);
}

void SwipeRow::paintEvent(QPaintEvent*) {
  QPainter p(this);
  // The row takes strong focus so the Delete key can reach it; the ring shows which row that is.
  if (hasFocus()) {
    p.setPen(QPen(AppColors::primary, 1.5));
    p.drawRoundedRect(QRectF(rect()).adjusted(0.75, 0.75, -0.75, -0.75), 5, 5);
  }
  if (offset_ >= 0) return;
  // What the swipe uncovers: the delete colour with its word.
  const QRect uncovered(width() + offset_, 0, -offset_, height());
  p.fillRect(uncovered, QColor(0xD3, 0x2F, 0x2F));
  p.setPen(Qt::white);
  p.setFont(AppStyle::appFont(14, QFont::Bold));
  p.drawText(uncovered, Qt::AlignCenter, QStringLiteral("삭제"));
}
