#pragma once
// The device search screen: asks to switch the sensor on and, on "장비 찾기",
// plays the two-second ring animation before opening the search result screen.

#include <QPointer>

#include "view/navigator.h"

class QLabel;
class QStackedWidget;
class QVariantAnimation;
class AppButton;
class UserViewModel;

// One ring centred in its area: radius and stroke width from the animation,
// opacity falling from 1 at radius 0 to 0 at radius 250.
class BluetoothAnimationPainter : public QWidget {
  Q_OBJECT
 public:
  explicit BluetoothAnimationPainter(QWidget* parent = nullptr);
  void setRing(double radius, double strokeWidth);
  void setSearching(bool searching);
  void updateFileButton();
  double radius() const { return radius_; }
  double strokeWidth() const { return strokeWidth_; }

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  double radius_ = 0.0;
  double strokeWidth_ = 10.0;
  bool searching_ = false;
};

class BlueToothSearchScreen : public Screen {
  Q_OBJECT
 public:
  static constexpr int kSearchMs = 2000;

  explicit BlueToothSearchScreen(Navigator& navigator, QWidget* parent = nullptr);
  ~BlueToothSearchScreen() override;

  bool isSearching() const { return isSearching_; }
  void initAnimation();
  void _startSearchingDevices();
  void _startAnimation();
  void _refrechSearchingDevices();
  void _stopSearchingDevices();
  BluetoothAnimationPainter* painter() const { return painter_; }
  // Animation position in [0, 1] (tests, screenshots).
  void setAnimationProgress(double t);
  // The "파일 관리" action of the title bar.
  AppButton* fileButton() const { return fileButton_; }

 signals:
  void isSearchingChanged(bool searching);

 private:
  void setSearching(bool searching);
  void updateFileButton();

  bool isSearching_ = false;
  QVariantAnimation* animation_ = nullptr;
  BluetoothAnimationPainter* painter_;
  QLabel* status_;
  QStackedWidget* buttons_;
  Scheduler::Handle searchTimer_ = 0;
  AppButton* fileButton_ = nullptr;
  QPointer<UserViewModel> userViewModel_;
};
