#pragma once
// The measurement tab's warning while the sensor link of a run is lost: it stays until the
// link is back or the run stops, and says that the run goes on and how far the retries are.

#include <QFrame>
#include <QPointer>

class QLabel;
class MeasureScreenState;

class LinkLostBanner : public QFrame {
  Q_OBJECT
 public:
  // Follows `state` (not owned).
  explicit LinkLostBanner(MeasureScreenState* state, QWidget* parent = nullptr);

  QLabel* title() const { return title_; }
  QLabel* detail() const { return detail_; }
  void refresh();

 private:
  QPointer<MeasureScreenState> state_;
  QLabel* title_;
  QLabel* detail_;
};
