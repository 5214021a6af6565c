#pragma once
// A list row that can be deleted three ways: swiped from right to left, its visible delete
// control, or the Delete key while the row itself has focus (a desktop user has no swipe).
// All three ask the same handler, which may refuse; a refused swipe springs back.

#include <QWidget>

#include <functional>

class QToolButton;

class SwipeRow : public QWidget {
  Q_OBJECT
 public:
  SwipeRow(QWidget* content, std::function<void()> onDelete, QWidget* parent = nullptr);

  QWidget* content() const { return content_; }
  QToolButton* deleteButton() const { return delete_; }
  // What every way of deleting ends in.
  void requestDelete();
  // How far the content is pulled to the left (0 at rest).
  int swipeOffset() const { return -offset_; }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void paintEvent(QPaintEvent* event) override;

 private:
  // Pointer handling shared by the row and its children (global positions).
  void pressAt(const QPointF& global);
  bool moveTo(const QPointF& global);
  bool releaseAt();
  void setOffset(int offset);

  QWidget* content_;
  QToolButton* delete_;
  std::function<void()> onDelete_;
  QPointF pressGlobal_;
  bool pressed_ = false;
  bool swiping_ = false;
  int offset_ = 0;
};
