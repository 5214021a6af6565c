#pragma once
// A time-span picker: three wheels for hours (0-23), minutes (0-59) and seconds (0-59). A wheel
// turns with the mouse wheel, by dragging, by a click on a neighbouring number and with the
// Up/Down keys.

#include <QWidget>

#include <chrono>

class WheelColumn : public QWidget {
  Q_OBJECT
 public:
  WheelColumn(int maximum, const QString& unit, QWidget* parent = nullptr);
  int value() const { return value_; }
  int maximum() const { return maximum_; }
  // Clamped to 0..maximum; emits valueChanged on a change.
  void setValue(int value);

 signals:
  void valueChanged(int value);

 protected:
  void paintEvent(QPaintEvent* event) override;
  void wheelEvent(QWheelEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;

 private:
  int rowHeight() const;
  int maximum_;
  QString unit_;
  int value_ = 0;
  int wheelRemainder_ = 0;
  double pressY_ = 0;
  int pressValue_ = 0;
  bool dragged_ = false;
};

class TimeSpanPicker : public QWidget {
  Q_OBJECT
 public:
  explicit TimeSpanPicker(std::chrono::seconds initial, QWidget* parent = nullptr);
  std::chrono::seconds value() const;
  void setValue(std::chrono::seconds value);
  WheelColumn* hours() const { return hours_; }
  WheelColumn* minutes() const { return minutes_; }
  WheelColumn* seconds() const { return seconds_; }

 signals:
  void changed(std::chrono::seconds value);

 private:
  WheelColumn* hours_;
  WheelColumn* minutes_;
  WheelColumn* seconds_;
  bool setting_ = false;
};
