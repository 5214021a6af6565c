/*
 * Draws every AppIcon by hand with QPainter on a 24 by 24 grid. iconPixmap scales that grid to the
 * requested size on a high-density pixmap and calls draw, which chooses the shapes for each icon.
 * appIcon wraps the pixmap in a QIcon, and batteryIconFor maps a charge percentage to one of the
 * battery icons.
 */
#include "view/widgets/icons.h"

#include <QPainter>
#include <QPainterPath>

#include <cmath>

namespace {

// Every icon is drawn on a 24 x 24 grid.
void drawBattery(QPainter& p, const QColor& c, int bars, bool alert) {
  QPen pen(c, 1.8);
  p.setPen(pen);
  p.setBrush(Qt::NoBrush);
  // The body is 10 by 18 with a 4 by 2 terminal on top; the fill area inside it runs from y 6 to
  // 20.
  p.drawRoundedRect(QRectF(7, 4, 10, 18), 1.5, 1.5);
  p.setPen(Qt::NoPen);
  p.setBrush(c);
  p.drawRect(QRectF(10, 2, 4, 2));
  // The alert form draws an exclamation mark inside the body instead of bars.
  if (alert) {
    p.drawRect(QRectF(11.1, 7.5, 1.8, 7.5));
    p.drawEllipse(QPointF(12, 18), 1.1, 1.1);
    return;
  }
  // Seven steps from the bottom up; `bars` of them filled.
  const double top = 6.0, bottom = 20.0;
  // Each step is 2 units high. For example, bars 3 covers y 14.3 to 20, and the 0.3 trim leaves a
  // thin gap between steps.
  const double h = (bottom - top) / 7.0;
  for (int i = 0; i < bars; ++i) {
    const double y = bottom - (i + 1) * h;
    p.drawRect(QRectF(9, y + 0.3, 6, h - 0.3));
  }
}

void drawGear(QPainter& p, const QColor& c) {
  QPainterPath path;
  const QPointF center(12, 12);
  const int teeth = 8;
  // Sixteen segments of 22.5 degrees alternate between radius 10 and 7.6, giving 8 teeth. Each
  // segment is a straight chord at one radius, joined to the next by a radial step.
  for (int i = 0; i < teeth * 2; ++i) {
    const double a0 = (i * M_PI) / teeth;
    const double a1 = ((i + 1) * M_PI) / teeth;
    const double r = (i % 2 == 0) ? 10.0 : 7.6;
    const QPointF p0 = center + QPointF(r * std::cos(a0), r * std::sin(a0));
    const QPointF p1 = center + QPointF(r * std::cos(a1), r * std::sin(a1));
    if (i == 0)
      path.moveTo(p0);
    else
      path.lineTo(p0);
    path.lineTo(p1);
  }
  path.closeSubpath();
  path.addEllipse(center, 3.2, 3.2);
  // Odd-even filling turns the added circle into a hole in the gear.
  path.setFillRule(Qt::OddEvenFill);
  p.setPen(Qt::NoPen);
  p.setBrush(c);
  p.drawPath(path);
}

void drawFunnel(QPainter& p, const QColor& c) {
  QPainterPath path;
  // A funnel whose top edge spans the grid and narrows to a stem between x 10 and 14.
  path.moveTo(3, 4);
  path.lineTo(21, 4);
  path.lineTo(14, 12.5);
  path.lineTo(14, 20);
  path.lineTo(10, 18);
  path.lineTo(10, 12.5);
  path.closeSubpath();
  p.setPen(Qt::NoPen);
  p.setBrush(c);
  p.drawPath(path);
}

// An outlined cloud with room for a sign inside.
void drawCloud(QPainter& p) {
  QPainterPath cloud;
  cloud.moveTo(6.5, 19.5);
  cloud.cubicTo(3.5, 19.5, 1.5, 17.5, 1.5, 14.8);
  cloud.cubicTo(1.5, 12.3, 3.4, 10.4, 5.8, 10.2);
  cloud.cubicTo(6.7, 6.9, 9.2, 4.5, 12.5, 4.5);
  cloud.cubicTo(16.1, 4.5, 18.9, 7.3, 19.2, 10.8);
  cloud.cubicTo(21.1, 11.2, 22.5, 12.9, 22.5, 15);
  cloud.cubicTo(22.5, 17.5, 20.5, 19.5, 18, 19.5);
  cloud.closeSubpath();
  // Uses the pen and brush the caller has already set, which in draw is the 2-wide round pen with
  // no fill.
  p.drawPath(cloud);
}

void draw(QPainter& p, AppIcon icon, const QColor& c) {
  // Line icons use this default round-capped, 2-wide pen with no fill; filled icons switch to no
  // pen and a solid brush.
  QPen pen(c, 2.0, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
  p.setPen(pen);
  p.setBrush(Qt::NoBrush);
  switch (icon) {
    case AppIcon::person:
      p.setPen(Qt::NoPen);
      p.setBrush(c);
      p.drawEllipse(QPointF(12, 8), 4, 4);
      // Angles are in sixteenths of a degree, so this is the upper half of the ellipse: a shoulder
      // shape under the head.
      p.drawChord(QRectF(4, 14, 16, 14), 0, 180 * 16);
      break;
    case AppIcon::lock:
      p.drawArc(QRectF(8, 3, 8, 10), 0, 180 * 16);
      p.drawLine(QPointF(8, 8), QPointF(8, 10));
      p.drawLine(QPointF(16, 8), QPointF(16, 10));
      p.setPen(Qt::NoPen);
      p.setBrush(c);
      p.drawRoundedRect(QRectF(5, 10, 14, 11), 2, 2);
      // The keyhole is painted white over the body, not cut out of it.
      p.setBrush(Qt::white);
      p.drawEllipse(QPointF(12, 15.5), 1.6, 1.6);
      break;
    case AppIcon::bluetooth: {
      QPainterPath path;
      path.moveTo(7, 7.5);
      path.lineTo(17, 16.5);
      path.lineTo(12, 21);
      path.lineTo(12, 3);
      path.lineTo(17, 7.5);
      path.lineTo(7, 16.5);
      p.drawPath(path);
      break;
    }
    case AppIcon::refresh: {
      // A 290-degree open arc starting at 60 degrees leaves a gap at the upper right, where the
      // arrow head sits.
      p.drawArc(QRectF(4.5, 4.5, 15, 15), 60 * 16, 290 * 16);
      QPainterPath head;
      head.moveTo(14.5, 2.5);
      head.lineTo(19.5, 5.5);
      head.lineTo(14.5, 9.5);
      head.closeSubpath();
      p.setPen(Qt::NoPen);
      p.setBrush(c);
      p.drawPath(head);
      break;
    }
    case AppIcon::arrowBack:
      p.drawLine(QPointF(20, 12), QPointF(4.5, 12));
      p.drawLine(QPointF(4.5, 12), QPointF(11, 5.5));
      p.drawLine(QPointF(4.5, 12), QPointF(11, 18.5));
      break;
    case AppIcon::chevronRight:
      p.drawLine(QPointF(9, 5), QPointF(16, 12));
      p.drawLine(QPointF(16, 12), QPointF(9, 19));
      break;
    case AppIcon::list:
      for (int i = 0; i < 3; ++i) {
        const double y = 6 + i * 6;
        p.drawPoint(QPointF(4.5, y));
        p.drawLine(QPointF(8.5, y), QPointF(20, y));
      }
      break;
    case AppIcon::monitorHeart:
      p.drawRoundedRect(QRectF(2.5, 4.5, 19, 15), 2, 2);
      pen.setWidthF(1.6);
      p.setPen(pen);
      p.drawPolyline(
          QPolygonF({QPointF(4.5, 12.5), QPointF(8, 12.5), QPointF(9.5, 9), QPointF(12, 16),
                     QPointF(14, 10.5), QPointF(15.5, 12.5), QPointF(19.5, 12.5)}));
      break;
    case AppIcon::settings:
      drawGear(p, c);
      break;
    case AppIcon::play: {
      QPainterPath path;
      path.moveTo(8, 5);
      path.lineTo(19, 12);
      path.lineTo(8, 19);
      path.closeSubpath();
      p.setPen(Qt::NoPen);
      p.setBrush(c);
      p.drawPath(path);
      break;
    }
    case AppIcon::stop:
      p.setPen(Qt::NoPen);
      p.setBrush(c);
      p.drawRoundedRect(QRectF(6.5, 6.5, 11, 11), 1, 1);
      break;
    case AppIcon::filter:
      drawFunnel(p, c);
      break;
    case AppIcon::filterOff:
      drawFunnel(p, c);
      // A wide white stroke first clears a gap around the slash, so the coloured line reads
      // separately from the funnel.
      p.setPen(QPen(Qt::white, 4.0, Qt::SolidLine, Qt::RoundCap));
      p.drawLine(QPointF(3.5, 3.5), QPointF(20.5, 20.5));
      p.setPen(QPen(c, 2.0, Qt::SolidLine, Qt::RoundCap));
      p.drawLine(QPointF(3.5, 3.5), QPointF(20.5, 20.5));
      break;
    case AppIcon::batteryAlert:
      drawBattery(p, c, 0, true);
      break;
    case AppIcon::battery2:
      drawBattery(p, c, 2, false);
      break;
    case AppIcon::battery3:
      drawBattery(p, c, 3, false);
      break;
    case AppIcon::battery4:
      drawBattery(p, c, 4, false);
      break;
    case AppIcon::battery5:
      drawBattery(p, c, 5, false);
      break;
    case AppIcon::battery6:
      drawBattery(p, c, 6, false);
      break;
    case AppIcon::batteryFull:
      drawBattery(p, c, 7, false);
      break;
    case AppIcon::cloudUpload:
      drawCloud(p);
      p.drawLine(QPointF(12, 18), QPointF(12, 11));
      p.drawPolyline(QPolygonF{QPointF(9, 13.5), QPointF(12, 10.5), QPointF(15, 13.5)});
      break;
    case AppIcon::cloudDone:
      drawCloud(p);
      p.drawPolyline(QPolygonF{QPointF(8.8, 14), QPointF(11, 16.2), QPointF(15.4, 11.8)});
      break;
    case AppIcon::moreVert:
      p.setPen(Qt::NoPen);
      p.setBrush(c);
      for (double y : {5.5, 12.0, 18.5}) p.drawEllipse(QPointF(12, y), 2, 2);
      break;
    case AppIcon::checkBox:
      p.setPen(Qt::NoPen);
      p.setBrush(c);
      p.drawRoundedRect(QRectF(3, 3, 18, 18), 2, 2);
      p.setPen(QPen(Qt::white, 2.2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
      p.drawPolyline(QPolygonF{QPointF(7, 12.2), QPointF(10.4, 15.6), QPointF(17, 9)});
      break;
    case AppIcon::checkBoxBlank:
      p.drawRoundedRect(QRectF(4, 4, 16, 16), 2, 2);
      break;
  }
}

}  // namespace

QPixmap iconPixmap(AppIcon icon, int size, const QColor& color, qreal dpr) {
  // The pixmap holds size times dpr pixels but reports size as its logical size. For example, size
  // 20 at dpr 2 is 40 by 40 pixels, drawn with a scale of 20/24.
  QPixmap pm(QSize(size, size) * dpr);
  pm.setDevicePixelRatio(dpr);
  pm.fill(Qt::transparent);
  QPainter p(&pm);
  p.setRenderHint(QPainter::Antialiasing);
  p.scale(size / 24.0, size / 24.0);
  draw(p, icon, color);
  return pm;
}

QIcon appIcon(AppIcon icon, const QColor& color, int size) {
  QIcon result;
  result.addPixmap(iconPixmap(icon, size, color));
  return result;
}

AppIcon batteryIconFor(double b) {
  // The ranges are: below 21 is the alert icon, up to 30 is two bars, up to 50 three, up to 60
  // four, up to 80 five, up to 95 six, and above 95 full. For example, 55 gives battery4. A NaN
  // fails every test and gives batteryFull.
  if (b < 21) return AppIcon::batteryAlert;
  if (b <= 30) return AppIcon::battery2;
  if (b <= 50) return AppIcon::battery3;
  if (b <= 60) return AppIcon::battery4;
  if (b <= 80) return AppIcon::battery5;
  if (b <= 95) return AppIcon::battery6;
  return AppIcon::batteryFull;
}
