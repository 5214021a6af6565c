#include "view/measure_charts.h"

#include <QLegend>
#include <QLineSeries>
#include <QLocale>
#include <QMouseEvent>
#include <QSplineSeries>
#include <QToolTip>
#include <QValueAxis>

#include <cmath>
#include <limits>

#include "core/decimal_text.h"
#include "style.h"

namespace {

double rounded(double v, int decimals) {
  return decimal::roundTo(v, decimals);
}

QFont axisTitleFont() {
  return AppStyle::appFont(12, QFont::Bold);
}
QFont axisLabelFont() {
  return AppStyle::appFont(10);
}

QChart* makeChart() {
  auto* chart = new QChart;
  chart->setAnimationOptions(QChart::NoAnimation);
  chart->setBackgroundRoundness(0);
  chart->setMargins(QMargins(4, 4, 8, 4));
  chart->legend()->hide();
  return chart;
}

// Value range with a little room, like a chart picking its own range.
std::pair<double, double> autoRange(double lo, double hi) {
  if (!std::isfinite(lo) || !std::isfinite(hi)) return {-1.0, 1.0};
  if (hi - lo < 1e-9) return {lo - 1.0, hi + 1.0};
  const double pad = (hi - lo) * 0.08;
  return {lo - pad, hi + pad};
}

// Labels every 5; a range too tall for that (a wide heart-rate span, the magnetometer) takes a
// multiple of 5, as a chart hides labels that would overlap.
double readableStep(double range, int maxLabels) {
  double step = 5.0;
  while (range / step > maxLabels) step *= 2.0;
  return step;
}

int nearestIndex(double x, int count, const std::function<double(int)>& xAt) {
  int best = -1;
  double bestDist = std::numeric_limits<double>::infinity();
  for (int i = 0; i < count; ++i) {
    const double d = std::abs(xAt(i) - x);
    if (d < bestDist) {
      bestDist = d;
      best = i;
    }
  }
  return best;
}

// "Time: 1.23s\nValue: 0.4567" for the point nearest to x.
QString valueTooltip(const QList<ChartData>& data, double x) {
  const int i = nearestIndex(x, data.size(), [&data](int k) { return data[k].elapsedTime; });
  if (i < 0) return {};
  return QStringLiteral("Time: %1s\nValue: %2")
      .arg(shortestNumber(data[i].elapsedTime), shortestNumber(rounded(data[i].value, 4)));
}

}  // namespace

QString shortestNumber(double v) {
  if (std::isnan(v)) return QStringLiteral("NaN");
  return QString::number(v, 'g', QLocale::FloatingPointShortest);
}

std::pair<double, double> heartRateAxisRange(const QList<ChartData>& data) {
  double lo = 0.0, hi = 0.0;
  bool first = true;
  for (const ChartData& p : data) {
    const double v = rounded(p.value, 4);
    if (!std::isfinite(v)) continue;
    if (first) {
      lo = hi = v;
      first = false;
    } else {
      lo = std::min(lo, v);
      hi = std::max(hi, v);
    }
  }
  return {5.0 * std::floor((lo - 20.0) / 5.0), 5.0 * std::ceil((hi + 20.0) / 5.0)};
}

// Built with its chart: setChart() would release (and leak) the view's default one.
LiveChartView::LiveChartView(QWidget* parent) : QChartView(makeChart(), parent) {
  setRenderHint(QPainter::Antialiasing);
  setFrameShape(QFrame::NoFrame);
  // Only the chart's own redraws; no rubber band or scrolling by the user.
  setRubberBand(QChartView::NoRubberBand);
  setViewportUpdateMode(QGraphicsView::MinimalViewportUpdate);
}

QValueAxis* LiveChartView::makeTimeAxis(double labelEvery) {
  auto* axis = new QValueAxis;
  axis->setTitleText(QStringLiteral("Time (s)"));
  axis->setTitleFont(axisTitleFont());
  axis->setLabelsFont(axisLabelFont());
  axis->setTickType(QValueAxis::TicksDynamic);
  axis->setTickAnchor(0.0);
  axis->setTickInterval(labelEvery);
  axis->setLabelFormat(QStringLiteral("%g"));
  axis->setGridLineColor(QColor(0xEE, 0xEE, 0xEE));
  return axis;
}

QValueAxis* LiveChartView::makeValueAxis(bool everyFive) {
  auto* axis = new QValueAxis;
  if (everyFive) {
    axis->setTickType(QValueAxis::TicksDynamic);
    axis->setTickAnchor(0.0);
    axis->setTickInterval(5.0);
  }
  axis->setLabelFormat(QStringLiteral("%g"));
  axis->setLabelsFont(axisLabelFont());
  axis->setGridLineColor(QColor(0xEE, 0xEE, 0xEE));
  return axis;
}

void LiveChartView::attachAxes(QAbstractSeries* series) {
  if (!chart()->axes().contains(axisX_)) chart()->addAxis(axisX_, Qt::AlignBottom);
  if (!chart()->axes().contains(axisY_)) chart()->addAxis(axisY_, Qt::AlignLeft);
  series->attachAxis(axisX_);
  series->attachAxis(axisY_);
}

void LiveChartView::mousePressEvent(QMouseEvent* event) {
  QChartView::mousePressEvent(event);
  if (!tooltip_ || chart()->series().isEmpty()) return;
  const QPointF scene = mapToScene(event->position().toPoint());
  const QPointF value =
      chart()->mapToValue(chart()->mapFromScene(scene), chart()->series().first());
  const QString text = tooltip_(value.x());
  if (!text.isEmpty()) QToolTip::showText(event->globalPosition().toPoint(), text, this);
}

// ---------------------------------------------------------------------------------------------

PpgChart::PpgChart(QWidget* parent) : LiveChartView(parent), series_(new QSplineSeries) {
  setFixedHeight(250);
  series_->setPen(QPen(AppColors::primary, 2));
  chart()->addSeries(series_);
  axisX_ = makeTimeAxis(1.0);
  axisY_ = makeValueAxis(false);
  attachAxes(series_);
  setTooltipText([this](double x) { return valueTooltip(data_, x); });
}

void PpgChart::setData(const QList<ChartData>& data) {
  data_ = data;
  QList<QPointF> points;
  points.reserve(data.size());
  double lo = std::numeric_limits<double>::infinity(), hi = -lo;
  for (const ChartData& p : data) {
    const double y = rounded(p.value, 4);
    points.append(QPointF(p.elapsedTime, y));
    if (std::isfinite(y)) {
      lo = std::min(lo, y);
      hi = std::max(hi, y);
    }
  }
  series_->replace(points);
  if (!data.isEmpty()) {
    // Scrolled so the newest points are in view.
    axisX_->setRange(data.first().elapsedTime,
                     std::max(data.last().elapsedTime, data.first().elapsedTime + 0.02));
  }
  const auto [a, b] = autoRange(lo, hi);
  axisY_->setRange(a, b);
  axisY_->applyNiceNumbers();
  ++redraws_;
}

void PpgChart::setEventMarkers(const QList<ChartEventMarker>& markers) {
  const bool wasShowing = !visibleEventMarkers().isEmpty();
  markers_ = markers;
  if (wasShowing || !visibleEventMarkers().isEmpty()) scene()->update();
}

QList<ChartEventMarker> PpgChart::visibleEventMarkers() const {
  QList<ChartEventMarker> out;
  for (const ChartEventMarker& m : markers_) {
    if (m.time >= axisX_->min() && m.time <= axisX_->max()) out.append(m);
  }
  return out;
}

void PpgChart::drawForeground(QPainter* painter, const QRectF& rect) {
  LiveChartView::drawForeground(painter, rect);
  const QList<ChartEventMarker> shown = visibleEventMarkers();
  if (shown.isEmpty()) return;
  const QRectF plot = chart()->plotArea();
  painter->save();
  painter->setRenderHint(QPainter::Antialiasing);
  const QColor colour(0xE6, 0x7E, 0x22);
  QPen pen(colour, 1.5, Qt::DashLine);
  painter->setFont(AppStyle::appFont(11, QFont::Bold));
  for (const ChartEventMarker& m : shown) {
    const double x = chart()->mapToPosition(QPointF(m.time, 0), series_).x();
    const QPointF top = chart()->mapToScene(QPointF(x, plot.top()));
    const QPointF bottom = chart()->mapToScene(QPointF(x, plot.bottom()));
    painter->setPen(pen);
    painter->drawLine(top, bottom);
    const QRectF tag(top.x() + 2, top.y(), 18 + 7.0 * m.code.size(), 16);
    painter->setPen(Qt::NoPen);
    painter->setBrush(colour);
    painter->drawRoundedRect(tag, 3, 3);
    painter->setPen(Qt::white);
    painter->drawText(tag, Qt::AlignCenter, m.code);
  }
  painter->restore();
}

// ---------------------------------------------------------------------------------------------

HrChart::HrChart(QWidget* parent) : LiveChartView(parent), series_(new QLineSeries) {
  setFixedHeight(250);
  series_->setPen(QPen(QColor(0xF4, 0x8F, 0xB1), 2.5));  // light pink
  chart()->addSeries(series_);
  axisX_ = makeTimeAxis(2.0);
  axisY_ = makeValueAxis(true);
  attachAxes(series_);
  setTooltipText([this](double x) { return valueTooltip(data_, x); });
}

void HrChart::setData(const QList<ChartData>& data) {
  data_ = data;
  QList<QPointF> points;
  points.reserve(data.size());
  for (const ChartData& p : data) points.append(QPointF(p.elapsedTime, rounded(p.value, 4)));
  series_->replace(points);
  if (!data.isEmpty()) {
    axisX_->setRange(data.first().elapsedTime,
                     std::max(data.last().elapsedTime, data.first().elapsedTime + 1.0));
  }
  const auto [lo, hi] = heartRateAxisRange(data);
  axisY_->setRange(lo, hi);
  axisY_->setTickInterval(readableStep(hi - lo, 8));
  ++redraws_;
}

// ---------------------------------------------------------------------------------------------

MotionChart::MotionChart(QWidget* parent)
    : LiveChartView(parent), x_(new QSplineSeries), y_(new QSplineSeries), z_(new QSplineSeries) {
  setFixedHeight(300);
  const struct {
    QSplineSeries* s;
    const char* name;
    QColor color;
  } all[] = {{x_, "X Axis", QColor(0x1E, 0x88, 0xE5)},
             {y_, "Y Axis", QColor(0x43, 0xA0, 0x47)},
             {z_, "Z Axis", QColor(0xE5, 0x39, 0x35)}};
  axisX_ = makeTimeAxis(1.0);
  axisY_ = makeValueAxis(true);
  QPen grid(QColor(0xDD, 0xDD, 0xDD));
  grid.setStyle(Qt::DashLine);
  axisY_->setGridLinePen(grid);
  for (const auto& a : all) {
    a.s->setName(QString::fromLatin1(a.name));
    a.s->setPen(QPen(a.color, 1.8));
    chart()->addSeries(a.s);
    attachAxes(a.s);
  }
  chart()->legend()->setVisible(true);
  chart()->legend()->setAlignment(Qt::AlignBottom);
  chart()->legend()->setFont(axisLabelFont());
  setTooltipText([this](double x) -> QString {
    const int i = nearestIndex(x, data_.size(), [this](int k) { return data_[k].elapsedTime; });
    if (i < 0) return {};
    const ChartAxisData& p = data_[i];
    return QStringLiteral("Time: %1s\nX Value: %2\nY Value: %3\nZ Value: %4")
        .arg(shortestNumber(rounded(p.elapsedTime, 2)), shortestNumber(rounded(p.x_value, 4)),
             shortestNumber(rounded(p.y_value, 4)), shortestNumber(rounded(p.z_value, 4)));
  });
}

void MotionChart::setData(const QList<ChartAxisData>& data) {
  data_ = data;
  QList<QPointF> xs, ys, zs;
  xs.reserve(data.size());
  ys.reserve(data.size());
  zs.reserve(data.size());
  double lo = std::numeric_limits<double>::infinity(), hi = -lo;
  for (const ChartAxisData& p : data) {
    const double t = rounded(p.elapsedTime, 2);
    const double v[3] = {rounded(p.x_value, 4), rounded(p.y_value, 4), rounded(p.z_value, 4)};
    xs.append(QPointF(t, v[0]));
    ys.append(QPointF(t, v[1]));
    zs.append(QPointF(t, v[2]));
    for (double e : v) {
      if (std::isfinite(e)) {
        lo = std::min(lo, e);
        hi = std::max(hi, e);
      }
    }
  }
  x_->replace(xs);
  y_->replace(ys);
  z_->replace(zs);
  if (!data.isEmpty()) {
    axisX_->setRange(
        rounded(data.first().elapsedTime, 2),
        std::max(rounded(data.last().elapsedTime, 2), rounded(data.first().elapsedTime, 2) + 0.02));
  }
  const auto [a, b] = autoRange(lo, hi);
  axisY_->setRange(a, b);
  axisY_->setTickInterval(readableStep(b - a, 10));
  ++redraws_;
}
