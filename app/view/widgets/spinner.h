/*
 * Declares a fixed-size circular spinner whose arc angle comes from an owned animation running
 * between its show and hide events.
 */
#pragma once
// An indeterminate circular progress indicator.

#include <QWidget>

class QVariantAnimation;

class Spinner : public QWidget {
  Q_OBJECT
 public:
  explicit Spinner(int diameter, QWidget* parent = nullptr);

 protected:
  void paintEvent(QPaintEvent* event) override;
  void showEvent(QShowEvent* event) override;
  void hideEvent(QHideEvent* event) override;

 private:
  int diameter_;
  double angle_ = 0.0;
  QVariantAnimation* animation_;
};
