/*
 * The card's fixed height and paint area include a kShadow margin on each side, shifted downward.
 */
#pragma once
// A raised, rounded card holding one child; elevation changes animate over 200 ms.

#include <QFrame>

#include <functional>

class QVariantAnimation;

class DashboardCard : public QFrame {
  Q_OBJECT
 public:
  DashboardCard(QWidget* child, int height = -1, double elevation = 4,
                const QColor& color = Qt::white, std::function<void()> onTap = {},
                bool clickable = false, QWidget* parent = nullptr);

  void setElevationAnimated(double elevation);
  double elevation() const { return elevation_; }
  void setColor(const QColor& color);
  QColor color() const { return color_; }
  void setOnTap(std::function<void()> onTap) { onTap_ = std::move(onTap); }
  void setClickable(bool clickable);
  QWidget* child() const { return child_; }

 protected:
  void paintEvent(QPaintEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;

 private:
  // Width of the shadow margin around the card face, in pixels.
  static constexpr int kShadow = 6;
  QWidget* child_;
  // The target elevation, updated at once by setElevationAnimated.
  double elevation_;
  // The elevation actually painted; it trails elevation_ while an animation runs.
  double shownElevation_;
  QColor color_;
  std::function<void()> onTap_;
  QVariantAnimation* animation_ = nullptr;
};
