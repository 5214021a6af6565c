#pragma once
// The three live charts of the measurement screen. Qt Charts gives the frame (value axis, the
// time axis title, legend); the curves, the scrolling time labels and the tap tooltip are
// painted by one overlay item, so a tick that adds five points repaints the plot and nothing
// else: no relabelled axis, no chart re-layout. The curves break at NaN values.

#include <QChartView>
#include <QList>
#include <QPointF>

#include <cstdint>
#include <functional>

#include "measurement/chart_data.h"
#include "measurement/chart_range.h"

class QValueAxis;
class ChartOverlay;

class LiveChartView : public QChartView {
  Q_OBJECT
 public:
  explicit LiveChartView(QWidget* parent = nullptr);

  // The points of curve `trace` in value coordinates, NaN kept (what the chart draws).
  const QList<QPointF>& points(int trace = 0) const { return traces_.at(trace).points; }
  int traceCount() const { return static_cast<int>(traces_.size()); }
  // The drawn polylines of a curve: the points between NaN values, in order. A run of one
  // place only (the idle chart's zero points) draws nothing and is left out.
  QList<QList<QPointF>> drawnSegments(int trace = 0) const;

  // The time window on the horizontal axis and its labels.
  double timeMin() const { return t0_; }
  double timeMax() const { return t1_; }
  QList<double> timeLabels() const;
  QValueAxis* axisY() const { return axisY_; }
  // Counts redraws actually applied (tests and measurements).
  int redrawCount() const { return redraws_; }

  // The tooltip of the last tap; it stays until the next tap or until its point scrolls out.
  bool isTooltipShown() const;
  QString tooltipText() const { return tipText_; }
  // Where a value point is drawn, in viewport pixels (tests tap there).
  QPoint viewportPosition(QPointF value) const;
  // The clock that times the value range's shrinking (the scheduler's, in ms). Without one
  // the data's own time is used.
  void setClock(std::function<std::int64_t()> clock) { clock_ = std::move(clock); }

 protected:
  struct Trace {
    QList<QPointF> points;
    QPen pen;
  };
  // `legendName` non-empty: the curve is named in the chart's legend.
  int addTrace(const QPen& pen, const QString& legendName = {});
  void setTracePoints(int trace, QList<QPointF> points);
  // Removes `removeFront` points at the start and appends `append`.
  void editTrace(int trace, int removeFront, const QList<QPointF>& append);
  // Scrolls to the newest points, sets the value range and repaints the plot.
  void redraw(chart_range::Range valueRange);
  // The stable, padded range of every finite value of every curve.
  chart_range::Range stableValueRange();
  int maxValueLabels() const;
  // Text for the point at `index` of the curves; empty for none.
  virtual QString tooltipFor(int index) const;
  // Drawn over the curves, in chart coordinates (event markers).
  virtual void paintOverlay(QPainter* painter, const QRectF& plot);
  QPointF toPosition(QPointF value) const;

  void mousePressEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;

  double labelEvery_ = 1.0;
  double minWindow_ = 0.02;

 private:
  friend class ChartOverlay;
  void tap(QPoint viewportPos);

  QValueAxis* axisX_;
  QValueAxis* axisY_;
  ChartOverlay* overlay_;
  QList<Trace> traces_;
  double t0_ = 0.0, t1_ = 1.0;
  int redraws_ = 0;
  chart_range::StableRange stable_;
  std::function<std::int64_t()> clock_;
  QPoint pressPos_;
  bool tipShown_ = false;
  QPointF tipAnchor_;
  QString tipText_;
};

// A change of the event code at `time` on the chart's time axis.
struct ChartEventMarker {
  double time;
  QString code;
};

class PpgChart : public LiveChartView {
  Q_OBJECT
 public:
  explicit PpgChart(QWidget* parent = nullptr);
  void setData(const QList<ChartData>& data);
  // The feed's change report: indexes `removed` (at the front) went out of `data`, `added`
  // came in. Only those points change; a report that does not fit resets from `data`.
  void applyChanges(const QList<ChartData>& data, const QList<int>& added,
                    const QList<int>& removed);
  void redraw();
  // Vertical lines labelled with their code, drawn while their time is in view.
  void setEventMarkers(const QList<ChartEventMarker>& markers);
  QList<ChartEventMarker> visibleEventMarkers() const;

 protected:
  QString tooltipFor(int index) const override;
  void paintOverlay(QPainter* painter, const QRectF& plot) override;

 private:
  QList<ChartEventMarker> markers_;
};

class HrChart : public LiveChartView {
  Q_OBJECT
 public:
  explicit HrChart(QWidget* parent = nullptr);
  void setData(const QList<ChartData>& data);
  // Takes the new list, changing only the points that differ, and redraws.
  void follow(const QList<ChartData>& data);
  void redraw();

 protected:
  QString tooltipFor(int index) const override;
};

class MotionChart : public LiveChartView {
  Q_OBJECT
 public:
  explicit MotionChart(QWidget* parent = nullptr);
  void setData(const QList<ChartAxisData>& data);
  void applyChanges(const QList<ChartAxisData>& data, const QList<int>& added,
                    const QList<int>& removed);
  void redraw();

 protected:
  QString tooltipFor(int index) const override;
};

// The heart-rate axis rule: 5 * floor((min - 20) / 5) .. 5 * ceil((max + 20) / 5).
std::pair<double, double> heartRateAxisRange(const QList<ChartData>& data);
// A number in its shortest text form.
QString shortestNumber(double v);
