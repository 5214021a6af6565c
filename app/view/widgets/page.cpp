/*
 * Helpers for building screens. makeScrollPage gives a scroll page with one background colour, and
 * screenColumn a zero-margin white column. onTap attaches a TapFilter so that any widget runs a
 * callback on a left-button release inside it.
 */
#include "view/widgets/page.h"

#include <QMouseEvent>
#include <QScrollArea>
#include <QVBoxLayout>

#include <functional>

namespace {
class TapFilter : public QObject {
 public:
  // The filter is parented to the widget, so it and its callback are deleted along with the
  // widget.
  TapFilter(QWidget* w, std::function<void()> fn) : QObject(w), fn_(std::move(fn)) {}

 protected:
  bool eventFilter(QObject* obj, QEvent* event) override {
    if (event->type() == QEvent::MouseButtonRelease) {
      auto* w = static_cast<QWidget*>(obj);
      auto* me = static_cast<QMouseEvent*>(event);
      if (me->button() == Qt::LeftButton && w->rect().contains(me->position().toPoint())) {
        fn_();
        // Returning true consumes the release, so the widget itself never sees it; no matching
        // press is required.
        return true;
      }
    }
    return false;
  }

 private:
  std::function<void()> fn_;
};
}  // namespace

QScrollArea* makeScrollPage(QWidget* content, const QColor& background) {
  auto* area = new QScrollArea;
  // Resizable content follows the viewport's width, and with the horizontal bar turned off only
  // vertical scrolling remains.
  area->setWidgetResizable(true);
  area->setFrameShape(QFrame::NoFrame);
  area->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  QPalette pal = area->palette();
  pal.setColor(QPalette::Window, background);
  area->setPalette(pal);
  area->viewport()->setAutoFillBackground(true);
  area->viewport()->setPalette(pal);
  content->setAutoFillBackground(true);
  content->setPalette(pal);
  area->setWidget(content);
  return area;
}

QVBoxLayout* screenColumn(QWidget* screen) {
  auto* col = new QVBoxLayout(screen);
  col->setContentsMargins(0, 0, 0, 0);
  col->setSpacing(0);
  screen->setAutoFillBackground(true);
  QPalette pal = screen->palette();
  pal.setColor(QPalette::Window, Qt::white);
  screen->setPalette(pal);
  return col;
}

void onTap(QWidget* widget, std::function<void()> fn) {
  widget->installEventFilter(new TapFilter(widget, std::move(fn)));
  widget->setCursor(Qt::PointingHandCursor);
}
