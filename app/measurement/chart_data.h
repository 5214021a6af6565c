/*
 * Points of the live charts, as Qt gadgets so QML can read their fields by property name. The
 * defaulted == compares them field by field.
 */
#pragma once
// Points of the live charts: seconds on x, values on y.

#include <QMetaType>

struct ChartData {
  Q_GADGET
  Q_PROPERTY(double elapsedTime MEMBER elapsedTime)
  Q_PROPERTY(double value MEMBER value)
 public:
  double elapsedTime = 0.0;
  double value = 0.0;
  bool operator==(const ChartData&) const = default;
};

// One x, y, z reading per time, for the motion charts.
struct ChartAxisData {
  Q_GADGET
  Q_PROPERTY(double elapsedTime MEMBER elapsedTime)
  Q_PROPERTY(double x_value MEMBER x_value)
  Q_PROPERTY(double y_value MEMBER y_value)
  Q_PROPERTY(double z_value MEMBER z_value)
 public:
  double elapsedTime = 0.0;
  double x_value = 0.0;
  double y_value = 0.0;
  double z_value = 0.0;
  bool operator==(const ChartAxisData&) const = default;
};
