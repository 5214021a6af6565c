/*
 * Builds a 56-pixel bar from a row of back button, 1-pixel spacer, stretching title and any
 * caller-given action widgets, and paints its own white background and bottom line. The back
 * button starts hidden. Each time the bar is shown, showEvent asks the Navigator found for this
 * widget whether a route lies below it. It then shows either the back button or the spacer and
 * sets the title indent. A back click calls back() on the navigator found at that moment.
 */
#include "view/widgets/senvix_app_bar.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QToolButton>

#include "view/navigator.h"
#include "view/widgets/icons.h"
#include "view/widgets/text.h"

CustomAppBar::CustomAppBar(const QString& title, const QList<QWidget*>& actions, QWidget* parent)
    : QWidget(parent) {
  setFixedHeight(56);
  setAttribute(Qt::WA_StyledBackground);
  setAutoFillBackground(true);
  auto* row = new QHBoxLayout(this);
  row->setContentsMargins(4, 0, 8, 0);
  row->setSpacing(0);
  back_ = new QToolButton(this);
  back_->setIcon(appIcon(AppIcon::arrowBack, QColor(0x22, 0x22, 0x22)));
  back_->setIconSize(QSize(24, 24));
  back_->setFixedSize(48, 48);
  back_->setAutoRaise(true);
  back_->setCursor(Qt::PointingHandCursor);
  back_->setToolTip(QStringLiteral("뒤로"));
  back_->hide();
  // The navigator is looked up at click time; when none is found the click does nothing.
  connect(back_, &QToolButton::clicked, this, [this]() {
    if (Navigator* nav = Navigator::of(this)) nav->back();
  });
  spacer_ = new QWidget(this);
  spacer_->setFixedWidth(1);
  title_ = makeLabel(title, 20, 500);
  title_->setObjectName(QStringLiteral("appBarTitle"));
  row->addWidget(back_);
  row->addWidget(spacer_);
  row->addWidget(title_, 1);
  for (QWidget* a : actions) row->addWidget(a);
}

QString CustomAppBar::title() const {
  return title_->text();
}

bool CustomAppBar::hasBackButton() const {
  // isHidden reflects the last decision of showEvent even while the bar itself is not on screen,
  // where isVisible would be false.
  return !back_->isHidden();
}

void CustomAppBar::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  // Known only once the screen sits in the stack.
  const Navigator* nav = Navigator::of(this);
  const bool canGoBack = nav && nav->hasRouteBelow(this);
  back_->setVisible(canGoBack);
  spacer_->setVisible(!canGoBack);
  // Without the back arrow the title gets a 12-pixel left indent so it does not touch the edge.
  if (!canGoBack)
    title_->setContentsMargins(12, 0, 0, 0);
  else
    title_->setContentsMargins(0, 0, 0, 0);
}

void CustomAppBar::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.fillRect(rect(), Qt::white);
  p.setPen(QPen(QColor(0xBD, 0xBD, 0xBD), 0.5));
  // The line sits half a pixel up so the 0.5-wide pen falls inside the last pixel row.
  p.drawLine(QPointF(0, height() - 0.5), QPointF(width(), height() - 0.5));
}
