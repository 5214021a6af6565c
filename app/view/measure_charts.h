#pragma once
// The three live charts of the measurement screen. They redraw only when told
// to (the state's refresh signals), from the state's chart data lists.

#include <QChartView>
#include <QList>

#include <functional>

#include "measurement/chart_data.h"

class QAbstractSeries;
class QLineSeries;
class QSplineSeries;
class QValueAxis;

// A chart view that shows a tooltip for the point nearest to a tap.
class LiveChartView : public QChartView {
  Q_OBJECT
 public:
  explicit LiveChartView(QWidget* parent = nullptr);
  // Text for the point nearest to x (seconds); empty for none.
  void setTooltipText(std::function<QString(double x)> fn) { tooltip_ = std::move(fn); }
  // Counts redraw requests actually applied (tests and measurements).
  int redrawCount() const { return redraws_; }
  QValueAxis* axisX() const { return axisX_; }
  QValueAxis* axisY() const { return axisY_; }

 protected:
  void mousePressEvent(QMouseEvent* event) override;
  QValueAxis* makeTimeAxis(double labelEvery);
  // Labels in their shortest form; `everyFive`: a label every 5.
  QValueAxis* makeValueAxis(bool everyFive);
  void attachAxes(QAbstractSeries* series);
  QValueAxis* axisX_ = nullptr;
  QValueAxis* axisY_ = nullptr;
  int redraws_ = 0;

 private:
  std::function<QString(double)> tooltip_;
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
  QSplineSeries* series() const { return series_; }
  // Vertical lines labelled with their code, drawn while their time is in view.
  void setEventMarkers(const QList<ChartEventMarker>& markers);
  QList<ChartEventMarker> visibleEventMarkers() const;

 protected:
  void drawForeground(QPainter* painter, const QRectF& rect) override;

 private:
  QSplineSeries* series_;
  QList<ChartData> data_;
  QList<ChartEventMarker> markers_;
};

class HrChart : public LiveChartView {
  Q_OBJECT
 public:
  explicit HrChart(QWidget* parent = nullptr);
  void setData(const QList<ChartData>& data);
  QLineSeries* series() const { return series_; }

 private:
  QLineSeries* series_;
  QList<ChartData> data_;
};

class MotionChart : public LiveChartView {
  Q_OBJECT
 public:
  explicit MotionChart(QWidget* parent = nullptr);
  void setData(const QList<ChartAxisData>& data);
  QSplineSeries* seriesX() const { return x_; }
  QSplineSeries* seriesY() const { return y_; }
  QSplineSeries* seriesZ() const { return z_; }

 private:
  QSplineSeries* x_;
  QSplineSeries* y_;
  QSplineSeries* z_;
  QList<ChartAxisData> data_;
};

// The heart-rate axis rule: 5 * floor((min - 20) / 5) .. 5 * ceil((max + 20) /
// 5).
std::pair<double, double> heartRateAxisRange(const QList<ChartData>& data);
// A number in its shortest text form.
QString shortestNumber(double v);
