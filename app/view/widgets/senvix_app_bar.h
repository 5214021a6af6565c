#pragma once
// The screen title bar: back arrow when there is a screen to go back to, the title, and
// optional actions at the right. 56 high, white, thin grey line at the bottom.

#include <QList>
#include <QWidget>

class QLabel;
class QToolButton;

class CustomAppBar : public QWidget {
  Q_OBJECT
 public:
  explicit CustomAppBar(const QString& title, const QList<QWidget*>& actions = {},
                        QWidget* parent = nullptr);
  QString title() const;
  bool hasBackButton() const;
  QToolButton* backButton() const { return back_; }

 protected:
  void showEvent(QShowEvent* event) override;
  void paintEvent(QPaintEvent* event) override;

 private:
  QLabel* title_;
  QToolButton* back_;
  QWidget* spacer_;
};
