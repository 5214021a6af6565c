/*
 * Live charts of the measurement tab. LiveChartView keeps each trace as a list of points and draws
 * them itself through ChartOverlay, a graphics item above the chart; the QtCharts axes supply the
 * value axis and a fixed time axis whose labels are hidden. Callers set or edit points and then
 * call redraw(), which scrolls the time window to the span of the data, sets the value range and
 * repaints the overlay. PpgChart and MotionChart patch their traces from added/removed index
 * reports, reloading fully when a report does not fit; HrChart moves on one point at a time and
 * uses heartRateAxisRange. A tap shows a tooltip for the nearest point of the first trace.
 */
#include "view/measure_charts.h"

#include <QGraphicsItem>
#include <QLegend>
#include <QLegendMarker>
#include <QLineSeries>
#include <QLocale>
#include <QMouseEvent>
#include <QPainter>
#include <QValueAxis>

#include <array>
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

const QColor kGridColour(0xEE, 0xEE, 0xEE);
constexpr double kLabelGap = 6.0;        // below the plot, where the axis put its labels
constexpr double kLabelOverhang = 24.0;  // a time label centred on the plot's right edge

QChart* makeChart() {
  auto* chart = new QChart;
  chart->setAnimationOptions(QChart::NoAnimation);
  // The view paints the white background (see LiveChartView); the chart's own would fill the
  // plot a second time on every repaint.
  chart->setBackgroundVisible(false);
  chart->setDropShadowEnabled(false);
  chart->setMargins(QMargins(4, 4, 8, 4));
  chart->legend()->hide();
  return chart;
}

// True when every point equals the first, e.g. {(3,0),(3,0)}; an empty run also gives true without
// reading first().
bool samePlace(const QList<QPointF>& run) {
  for (const QPointF& p : run) {
    if (p != run.first()) return false;
  }
  return true;
}

}  // namespace

// Paints the time grid and labels, the curves, the tooltip and the chart's extras over the
// plot. Its area is the plot and the label strip below, which is all a tick repaints.
class ChartOverlay : public QGraphicsItem {
 public:
  // Parenting to the chart places the item in the chart's scene and deletes it with the chart; the
  // high z value keeps it above the series, and accepting no buttons leaves clicks to the view.
  explicit ChartOverlay(LiveChartView* view) : QGraphicsItem(view->chart()), view_(view) {
    setZValue(1000);
    setAcceptedMouseButtons(Qt::NoButton);
  }
  void plotMoved() {
    // prepareGeometryChange must come before rect_ changes so the scene drops the old bounds.
    // Example: plot (50,10) 300×200 with 14 px label height gives x 49..374 and y 8..230.
    prepareGeometryChange();
    const QRectF plot = view_->chart()->plotArea();
    // Not left of the plot: the value labels there stay out of every tick's repaint.
    rect_ =
        plot.adjusted(-1, -2, kLabelOverhang, kLabelGap + QFontMetricsF(axisLabelFont()).height());
  }
  QRectF boundingRect() const override { return rect_; }
  // Grid and labels go first so the curves cover them; curves are clipped to the plot widened by
  // 1–2 px so strokes on the edge are not cut; subclass extras and then the tooltip are painted on
  // top.
  void paint(QPainter* painter, const QStyleOptionGraphicsItem*, QWidget*) override {
    const QRectF plot = view_->chart()->plotArea();
    if (plot.isEmpty()) return;
    painter->setRenderHint(QPainter::Antialiasing);
    paintTimeAxis(painter, plot);
    painter->save();
    painter->setClipRect(plot.adjusted(-1, -2, 1, 2));
    for (int t = 0; t < view_->traceCount(); ++t) paintTrace(painter, t);
    painter->restore();
    view_->paintOverlay(painter, plot);
    if (view_->isTooltipShown()) paintTooltip(painter, plot);
  }

 private:
  void paintTimeAxis(QPainter* painter, const QRectF& plot) {
    painter->setFont(axisLabelFont());
    const QFontMetricsF fm(painter->font());
    for (double t : view_->timeLabels()) {
      const double x = view_->toPosition(QPointF(t, 0)).x();
      painter->setPen(QPen(kGridColour, 1));
      painter->drawLine(QPointF(x, plot.top()), QPointF(x, plot.bottom()));
      const QString text = shortestNumber(t);
      const double w = fm.horizontalAdvance(text);
      // A label that would stick out of the strip is left out, as the chart's own axis does.
      if (x - w / 2 < plot.left() || x + w / 2 > plot.right() + kLabelOverhang) continue;
      painter->setPen(labelColour_);
      painter->drawText(QRectF(x - w / 2 - 2, plot.bottom() + kLabelGap, w + 4, fm.height()),
                        Qt::AlignCenter, text);
    }
  }

  void paintTrace(QPainter* painter, int trace) {
    painter->setPen(view_->traces_.at(trace).pen);
    for (const QList<QPointF>& run : view_->drawnSegments(trace)) {
      QPolygonF line;
      line.reserve(run.size());
      for (const QPointF& p : run) line.append(view_->toPosition(p));
      // A run of a single point has no line to stroke, so it is drawn as a dot.
      if (line.size() == 1) {
        painter->drawPoint(line.first());
      } else {
        painter->drawPolyline(line);
      }
    }
  }

  void paintTooltip(QPainter* painter, const QRectF& plot) {
    const QPointF at = view_->toPosition(view_->tipAnchor_);
    painter->setPen(Qt::NoPen);
    painter->setBrush(AppColors::primary);
    painter->drawEllipse(at, 3.5, 3.5);
    painter->setFont(AppStyle::appFont(10));
    const QFontMetricsF fm(painter->font());
    const QStringList lines = view_->tipText_.split(QLatin1Char('\n'));
    double w = 0;
    for (const QString& l : lines) w = std::max(w, fm.horizontalAdvance(l));
    // The box starts up and to the right of the point, flips left when it would cross the right
    // edge, drops below when it would cross the top, then is pushed back inside the bottom and
    // left edges.
    QRectF box(0, 0, w + 14, fm.height() * lines.size() + 8);
    // Beside the point, turned inwards where it would leave the plot.
    box.moveTopLeft(at + QPointF(8, -box.height() - 6));
    if (box.right() > plot.right()) box.moveRight(at.x() - 8);
    if (box.top() < plot.top()) box.moveTop(at.y() + 8);
    if (box.bottom() > plot.bottom()) box.moveBottom(plot.bottom());
    if (box.left() < plot.left()) box.moveLeft(plot.left());
    painter->setBrush(Qt::white);
    painter->setPen(QPen(AppColors::primary, 1));
    painter->drawRoundedRect(box, 4, 4);
    painter->setPen(AppColors::primary);
    painter->drawText(box.adjusted(7, 4, -7, -4), Qt::AlignLeft | Qt::AlignVCenter,
                      view_->tipText_);
  }

  LiveChartView* view_;
  QRectF rect_;

 public:
  QColor labelColour_ = QColor(0x40, 0x40, 0x40);
};

// Prints the shortest form that reads back to the same double, e.g. 12.0 gives "12" and 0.1 gives
// "0.1"; NaN is spelled out explicitly.
QString shortestNumber(double v) {
  if (std::isnan(v)) return QStringLiteral("NaN");
  return QString::number(v, 'g', QLocale::FloatingPointShortest);
}

// Skips non-finite values, pads 20 on each side and snaps outwards to multiples of 5. Example:
// values 62..91 give (40, 115); no finite value gives (-20, 20).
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
LiveChartView::LiveChartView(QWidget* parent)
    : QChartView(makeChart(), parent), axisX_(new QValueAxis), axisY_(new QValueAxis) {
  setRenderHint(QPainter::Antialiasing);
  setFrameShape(QFrame::NoFrame);
  // Only the chart's own redraws; no rubber band or scrolling by the user.
  setRubberBand(QChartView::NoRubberBand);
  // Minimal updates repaint only changed areas, so an overlay update repaints just the overlay's
  // bounding rect.
  setViewportUpdateMode(QGraphicsView::MinimalViewportUpdate);
  setOptimizationFlag(QGraphicsView::DontAdjustForAntialiasing);
  // Opaque: a repaint of the plot does not repaint the card and page beneath the chart.
  viewport()->setAttribute(Qt::WA_OpaquePaintEvent);
  setBackgroundBrush(Qt::white);

  // The time axis stays put and keeps its title and room for labels; the overlay draws the
  // scrolling grid and labels into that room.
  axisX_->setTitleText(QStringLiteral("Time (s)"));
  axisX_->setTitleFont(axisTitleFont());
  axisX_->setLabelsFont(axisLabelFont());
  axisX_->setRange(0.0, 1.0);
  axisX_->setTickCount(2);
  axisX_->setLabelFormat(QStringLiteral("%g"));
  axisX_->setGridLineVisible(false);
  axisX_->setLineVisible(false);
  // The axis's own label colour is saved before being made transparent, so the overlay's time
  // labels match it.
  const QColor labels = axisX_->labelsColor();
  axisX_->setLabelsColor(Qt::transparent);
  chart()->addAxis(axisX_, Qt::AlignBottom);

  // Dynamic ticks anchored at 0 put grid lines on multiples of the interval, e.g. …, -5, 0, 5, …;
  // redraw() changes the interval as the range changes.
  axisY_->setTickType(QValueAxis::TicksDynamic);
  axisY_->setTickAnchor(0.0);
  axisY_->setTickInterval(5.0);
  axisY_->setLabelFormat(QStringLiteral("%g"));
  axisY_->setLabelsFont(axisLabelFont());
  axisY_->setGridLineColor(kGridColour);
  axisY_->setRange(-1.0, 1.0);
  chart()->addAxis(axisY_, Qt::AlignLeft);

  overlay_ = new ChartOverlay(this);
  overlay_->labelColour_ = labels;
  // Each change of the plot area moves the overlay's bounds with it.
  connect(chart(), &QChart::plotAreaChanged, this, [this]() { overlay_->plotMoved(); });
  overlay_->plotMoved();
}

// Returns the new trace's index: the first call gives 0, the third gives 2. Only named traces add
// an entry to the legend.
int LiveChartView::addTrace(const QPen& pen, const QString& legendName) {
  traces_.append(Trace{{}, pen});
  if (!legendName.isEmpty()) {
    // An empty series names the curve in the legend; the overlay draws its points.
    auto* entry = new QLineSeries;
    entry->setName(legendName);
    entry->setPen(pen);
    chart()->addSeries(entry);
    entry->attachAxis(axisX_);
    entry->attachAxis(axisY_);
  }
  return static_cast<int>(traces_.size()) - 1;
}

void LiveChartView::setTracePoints(int trace, QList<QPointF> points) {
  // The trace index must come from addTrace(); it is used without a range check.
  traces_[trace].points = std::move(points);
}

void LiveChartView::editTrace(int trace, int removeFront, const QList<QPointF>& append) {
  QList<QPointF>& pts = traces_[trace].points;
  // The count removed from the front is clamped, so removing 5 from 3 points leaves an empty list
  // before the append.
  pts.remove(0, std::min<qsizetype>(removeFront, pts.size()));
  pts.append(append);
}

// Splits the trace at non-finite points and keeps runs that are single points or that move.
// Example: a, b, NaN, c, c, NaN, d gives [a, b] and [d]; the [c, c] pile is dropped.
QList<QList<QPointF>> LiveChartView::drawnSegments(int trace) const {
  QList<QList<QPointF>> out;
  QList<QPointF> run;
  // A pile of identical points is the idle chart's filler, not a value: nothing to draw.
  auto flush = [&]() {
    if (run.size() == 1 || (!run.isEmpty() && !samePlace(run))) out.append(run);
    run.clear();
  };
  for (const QPointF& p : traces_.at(trace).points) {
    if (std::isfinite(p.x()) && std::isfinite(p.y())) {
      run.append(p);
    } else {
      flush();
    }
  }
  flush();
  return out;
}

QList<double> LiveChartView::timeLabels() const {
  QList<double> out;
  // The first multiple of labelEvery_ at or after t0_, with 1e-9 tolerance. With labelEvery_ 2 and
  // a window 3.2..9 the labels are 4, 6 and 8.
  const double first = std::ceil(t0_ / labelEvery_ - 1e-9);
  for (double k = first; k * labelEvery_ <= t1_ + 1e-9 && out.size() < 100; k += 1) {
    // Rounding to 6 decimals turns float products such as 3 × 0.1 into 0.3 for label text.
    out.append(rounded(k * labelEvery_, 6));
  }
  return out;
}

int LiveChartView::maxValueLabels() const {
  const double h = chart()->plotArea().height();
  // One label per 18 px of plot height, never fewer than 3; e.g. 200 px gives 11. Before the first
  // layout the height is 0 and 7 is used.
  return h > 0 ? std::max(3, static_cast<int>(h / 18)) : 7;
}

QPointF LiveChartView::toPosition(QPointF value) const {
  const QRectF plot = chart()->plotArea();
  // Linear in both axes. Example: window 10..20 s on a plot starting at x 50 and 200 px wide puts
  // t = 15 at x 150.
  const double x = plot.left() + (value.x() - t0_) / (t1_ - t0_) * plot.width();
  const double lo = axisY_->min(), hi = axisY_->max();
  const double y = plot.bottom() - (value.y() - lo) / (hi - lo) * plot.height();
  return {x, y};
}

QPoint LiveChartView::viewportPosition(QPointF value) const {
  // Chart coordinates go to the scene and then to the viewport.
  return mapFromScene(chart()->mapToScene(toPosition(value)));
}

chart_range::Range LiveChartView::stableValueRange() {
  // Minimum and maximum over every finite y of every trace, filler points included.
  double lo = std::numeric_limits<double>::infinity(), hi = -lo;
  for (const Trace& t : traces_) {
    for (const QPointF& p : t.points) {
      if (std::isfinite(p.y())) {
        lo = std::min(lo, p.y());
        hi = std::max(hi, p.y());
      }
    }
  }
  // Nothing drawn (the zero points after a stop): no curve to keep a range for.
  bool idle = true;
  for (int t = 0; t < traceCount() && idle; ++t) idle = drawnSegments(t).isEmpty();
  // When no trace has a drawable segment the stable range forgets its history.
  if (idle) stable_.reset();
  std::int64_t now = 0;
  if (clock_) {
    now = clock_();
  } else if (!traces_.isEmpty() && !traces_.first().points.isEmpty()) {
    // Without a clock, the time in ms is taken from the first trace's last x, e.g. 12.345 s gives
    // 12345.
    now = std::llround(traces_.first().points.last().x() * 1000.0);
  }
  return stable_.update(chart_range::paddedRange(lo, hi), now);
}

// Assumes each trace is ordered by time, since only the first and last points set the window.
// Example with minWindow_ 1: one point at 5 s gives a window of 5..6. With no points at all the
// old window stays.
void LiveChartView::redraw(chart_range::Range valueRange) {
  double first = std::numeric_limits<double>::infinity(), last = -first;
  for (const Trace& t : traces_) {
    if (t.points.isEmpty()) continue;
    first = std::min(first, t.points.first().x());
    last = std::max(last, t.points.last().x());
  }
  if (std::isfinite(first)) {
    // Scrolled so the newest points are in view.
    t0_ = first;
    t1_ = std::max(last, first + minWindow_);
  }
  const auto [lo, hi] = valueRange;
  // Set only on a change: a new range relabels the axis and lays the chart out again.
  if (lo != axisY_->min() || hi != axisY_->max()) axisY_->setRange(lo, hi);
  const double step = chart_range::readableStep(lo, hi, maxValueLabels(), 5.0);
  if (step != axisY_->tickInterval()) axisY_->setTickInterval(step);
  // A tooltip whose point has scrolled off the left edge is hidden.
  if (tipShown_ && tipAnchor_.x() < t0_) tipShown_ = false;
  overlay_->update();
  ++redraws_;
}

bool LiveChartView::isTooltipShown() const {
  return tipShown_;
}

// The base view has no tooltip text, so taps on it never show one.
QString LiveChartView::tooltipFor(int) const {
  return {};
}

void LiveChartView::paintOverlay(QPainter*, const QRectF&) {}

void LiveChartView::mousePressEvent(QMouseEvent* event) {
  pressPos_ = event->position().toPoint();
  QChartView::mousePressEvent(event);
}

// A tooltip shown on press would be hidden again by the release; it opens on the click and
// stays on the chart.
void LiveChartView::mouseReleaseEvent(QMouseEvent* event) {
  QChartView::mouseReleaseEvent(event);
  // A release within 8 px (Manhattan) of the press counts as a tap; a longer drag does not.
  if ((event->position().toPoint() - pressPos_).manhattanLength() <= 8) {
    tap(event->position().toPoint());
  }
}

void LiveChartView::tap(QPoint viewportPos) {
  const QPointF at = chart()->mapFromScene(mapToScene(viewportPos));
  const QRectF plot = chart()->plotArea();
  // Hidden first, so a tap outside the plot or on a chart without traces closes any open tooltip.
  tipShown_ = false;
  if (plot.contains(at) && !traces_.isEmpty()) {
    const double t = t0_ + (at.x() - plot.left()) / plot.width() * (t1_ - t0_);
    const QList<QPointF>& pts = traces_.first().points;
    int best = -1;
    double bestDist = std::numeric_limits<double>::infinity();
    // Nearest point by time on the first trace only; on equal distances the lower index wins
    // because the comparison is strict.
    for (int i = 0; i < pts.size(); ++i) {
      const double d = std::abs(pts[i].x() - t);
      if (d < bestDist) {
        bestDist = d;
        best = i;
      }
    }
    if (best >= 0) {
      tipText_ = tooltipFor(best);
      tipAnchor_ = pts[best];
      // A point without a finite value is anchored halfway up the value axis so the marker stays
      // inside the plot.
      if (!std::isfinite(tipAnchor_.y())) {
        tipAnchor_.setY((axisY_->min() + axisY_->max()) / 2);
      }
      tipShown_ = !tipText_.isEmpty();
    }
  }
  overlay_->update();
}

// ---------------------------------------------------------------------------------------------

namespace {

QPointF valuePoint(const ChartData& p) {
  return {p.elapsedTime, rounded(p.value, 4)};
}

QList<QPointF> valuePoints(const QList<ChartData>& data) {
  QList<QPointF> out;
  out.reserve(data.size());
  for (const ChartData& p : data) out.append(valuePoint(p));
  return out;
}

// A change report fits when it removes at the front and adds at the end of the new list.
bool fitsReport(qsizetype oldCount, qsizetype newCount, const QList<int>& added,
                const QList<int>& removed) {
  for (int i = 0; i < removed.size(); ++i) {
    if (removed[i] != i) return false;
  }
  for (int i = 0; i < added.size(); ++i) {
    if (added[i] != newCount - added.size() + i) return false;
  }
  return newCount > 0 && oldCount - removed.size() + added.size() == newCount;
}

// After an edit the curve must begin and end where the list does, or the report was wrong.
bool sameEnds(const QList<QPointF>& pts, double firstTime, double lastTime) {
  // Compares exact times; both sides come from the same unrounded elapsed times here.
  return !pts.isEmpty() && pts.first().x() == firstTime && pts.last().x() == lastTime;
}

QString valueTooltipText(const QList<QPointF>& pts, int i) {
  if (i < 0 || i >= pts.size()) return {};
  return QStringLiteral("Time: %1s\nValue: %2")
      .arg(shortestNumber(pts[i].x()), shortestNumber(pts[i].y()));
}

}  // namespace

PpgChart::PpgChart(QWidget* parent) : LiveChartView(parent) {
  setFixedHeight(250);
  addTrace(QPen(AppColors::primary, 2));
}

void PpgChart::setData(const QList<ChartData>& data) {
  setTracePoints(0, valuePoints(data));
  redraw();
}

void PpgChart::applyChanges(const QList<ChartData>& data, const QList<int>& added,
                            const QList<int>& removed) {
  // Neither path redraws; the change appears on the next redraw().
  if (!fitsReport(points().size(), data.size(), added, removed)) {
    setTracePoints(0, valuePoints(data));
    return;
  }
  QList<QPointF> in;
  for (int i : added) in.append(valuePoint(data[i]));
  editTrace(0, static_cast<int>(removed.size()), in);
  if (!sameEnds(points(), data.first().elapsedTime, data.last().elapsedTime)) {
    setTracePoints(0, valuePoints(data));
  }
}

void PpgChart::redraw() {
  LiveChartView::redraw(stableValueRange());
}

QString PpgChart::tooltipFor(int index) const {
  return valueTooltipText(points(), index);
}

void PpgChart::setEventMarkers(const QList<ChartEventMarker>& markers) {
  const bool wasShowing = !visibleEventMarkers().isEmpty();
  markers_ = markers;
  // The whole scene repaints only when markers were visible before or are visible now.
  if (wasShowing || !visibleEventMarkers().isEmpty()) scene()->update();
}

QList<ChartEventMarker> PpgChart::visibleEventMarkers() const {
  QList<ChartEventMarker> out;
  for (const ChartEventMarker& m : markers_) {
    if (m.time >= timeMin() && m.time <= timeMax()) out.append(m);
  }
  return out;
}

void PpgChart::paintOverlay(QPainter* painter, const QRectF& plot) {
  const QList<ChartEventMarker> shown = visibleEventMarkers();
  if (shown.isEmpty()) return;
  painter->save();
  const QColor colour(0xE6, 0x7E, 0x22);
  QPen pen(colour, 1.5, Qt::DashLine);
  painter->setFont(AppStyle::appFont(11, QFont::Bold));
  for (const ChartEventMarker& m : shown) {
    const double x = toPosition(QPointF(m.time, 0)).x();
    painter->setPen(pen);
    painter->drawLine(QPointF(x, plot.top()), QPointF(x, plot.bottom()));
    // The tag widens 7 px per character of the code, e.g. "AB" gives 32 px.
    const QRectF tag(x + 2, plot.top(), 18 + 7.0 * m.code.size(), 16);
    painter->setPen(Qt::NoPen);
    painter->setBrush(colour);
    painter->drawRoundedRect(tag, 3, 3);
    painter->setPen(Qt::white);
    painter->drawText(tag, Qt::AlignCenter, m.code);
  }
  painter->restore();
}

// ---------------------------------------------------------------------------------------------

HrChart::HrChart(QWidget* parent) : LiveChartView(parent) {
  setFixedHeight(250);
  // Time labels every 2 s, and the window is at least 1 s wide, so a single point still gets a
  // window.
  labelEvery_ = 2.0;
  minWindow_ = 1.0;
  addTrace(QPen(QColor(0xF4, 0x8F, 0xB1), 2.5));  // light pink
}

void HrChart::setData(const QList<ChartData>& data) {
  setTracePoints(0, valuePoints(data));
  redraw();
}

// One point a second: the list moved on by one when all but its newest point were there before.
void HrChart::follow(const QList<ChartData>& data) {
  const QList<QPointF> now = valuePoints(data);
  const QList<QPointF>& was = points();
  // Example: previous [1, 2, 3] and new [2, 3, 4] drop the oldest and append 4; any other
  // difference reloads the trace, and an equal list changes nothing.
  if (!now.isEmpty() && now.size() == was.size() && was.mid(1) == now.first(now.size() - 1)) {
    editTrace(0, 1, {now.last()});
  } else if (now != was) {
    setTracePoints(0, now);
  }
  redraw();
}

void HrChart::redraw() {
  QList<ChartData> values;
  // The points are turned back into ChartData only to reuse heartRateAxisRange for the value axis.
  for (const QPointF& p : points()) values.append(ChartData{p.x(), p.y()});
  LiveChartView::redraw(heartRateAxisRange(values));
}

QString HrChart::tooltipFor(int index) const {
  return valueTooltipText(points(), index);
}

// ---------------------------------------------------------------------------------------------

namespace {

std::array<QPointF, 3> axisPoints(const ChartAxisData& p) {
  // Times are rounded to 2 decimals and values to 4, and the same rounded time is shared by all
  // three axes.
  const double t = rounded(p.elapsedTime, 2);
  return {QPointF(t, rounded(p.x_value, 4)), QPointF(t, rounded(p.y_value, 4)),
          QPointF(t, rounded(p.z_value, 4))};
}

}  // namespace

MotionChart::MotionChart(QWidget* parent) : LiveChartView(parent) {
  setFixedHeight(300);
  QPen grid(QColor(0xDD, 0xDD, 0xDD));
  grid.setStyle(Qt::DashLine);
  axisY()->setGridLinePen(grid);
  const struct {
    const char* name;
    QColor color;
  } all[] = {{"X Axis", QColor(0x1E, 0x88, 0xE5)},
             {"Y Axis", QColor(0x43, 0xA0, 0x47)},
             {"Z Axis", QColor(0xE5, 0x39, 0x35)}};
  // The traces are created in the order X, Y, Z, so their indices are 0, 1 and 2, which tooltipFor
  // relies on.
  for (const auto& a : all) {
    addTrace(QPen(a.color, 1.8), QString::fromLatin1(a.name));
  }
  chart()->legend()->setVisible(true);
  chart()->legend()->setAlignment(Qt::AlignBottom);
  chart()->legend()->setFont(axisLabelFont());
}

void MotionChart::setData(const QList<ChartAxisData>& data) {
  QList<QPointF> xyz[3];
  for (const ChartAxisData& p : data) {
    const auto v = axisPoints(p);
    for (int a = 0; a < 3; ++a) xyz[a].append(v[a]);
  }
  for (int a = 0; a < 3; ++a) setTracePoints(a, std::move(xyz[a]));
  redraw();
}

void MotionChart::applyChanges(const QList<ChartAxisData>& data, const QList<int>& added,
                               const QList<int>& removed) {
  if (!fitsReport(points().size(), data.size(), added, removed)) {
    QList<QPointF> xyz[3];
    for (const ChartAxisData& p : data) {
      const auto v = axisPoints(p);
      for (int a = 0; a < 3; ++a) xyz[a].append(v[a]);
    }
    for (int a = 0; a < 3; ++a) setTracePoints(a, std::move(xyz[a]));
    return;
  }
  QList<QPointF> in[3];
  for (int i : added) {
    const auto v = axisPoints(data[i]);
    for (int a = 0; a < 3; ++a) in[a].append(v[a]);
  }
  for (int a = 0; a < 3; ++a) editTrace(a, static_cast<int>(removed.size()), in[a]);
  // Times are compared rounded to 2 decimals, as axisPoints stored them; the fallback setData also
  // redraws, while the first fallback above does not.
  if (!sameEnds(points(), rounded(data.first().elapsedTime, 2),
                rounded(data.last().elapsedTime, 2))) {
    setData(data);
  }
}

void MotionChart::redraw() {
  LiveChartView::redraw(stableValueRange());
}

QString MotionChart::tooltipFor(int index) const {
  // One index serves all three traces because setData and applyChanges always fill them together.
  if (index < 0 || index >= points(0).size()) return {};
  return QStringLiteral("Time: %1s\nX Value: %2\nY Value: %3\nZ Value: %4")
      .arg(shortestNumber(points(0)[index].x()), shortestNumber(points(0)[index].y()),
           shortestNumber(points(1)[index].y()), shortestNumber(points(2)[index].y()));
}
