#pragma once
// The measurement tab: information cards, live PPG / heart-rate / motion charts
// and the run card with elapsed time, start/stop control and event area. All
// state lives in MeasureScreenState; the screen shows it and forwards presses.

#include <QPointer>

#include <memory>

#include "view/navigator.h"

class QLabel;
class QPushButton;
class QToolButton;
class QVBoxLayout;
class DashboardCard;
class ExpInfoViewModel;
class HrChart;
class MeasureScreenState;
class MotionChart;
class PpgChart;
class UserViewModel;

class MeasureScreen : public Screen {
  Q_OBJECT
 public:
  explicit MeasureScreen(Navigator& navigator, QWidget* parent = nullptr);
  ~MeasureScreen() override;

  void dispose() override;

  MeasureScreenState* state() const { return state_.get(); }
  PpgChart* ppgChart() const { return ppgChart_; }
  HrChart* hrChart() const { return hrChart_; }
  MotionChart* motionChart() const { return motionChart_; }
  QPushButton* startStopButton() const { return startStop_; }
  QToolButton* filterButton() const { return filter_; }
  QLabel* elapsedLabel() const { return elapsed_; }
  QLabel* batteryLabel() const { return batteryText_; }
  QWidget* hrNotice() const { return hrNotice_; }
  QLabel* hrNoticeText() const { return hrNoticeText_; }
  QWidget* eventArea() const { return eventArea_; }
  QPushButton* imuButton(int index) const;

  // The start/stop control's press.
  void onStartStopPressed();
  void _onImuButtonPressed(int index);
  // Digit key n marks manual event n (0: no event) when there is a button for it.
  bool markEventByKey(int key);

 protected:
  void keyPressEvent(QKeyEvent* event) override;
  void showEvent(QShowEvent* event) override;

 private:
  QWidget* buildInfoRow();
  QWidget* buildSignalCard();
  QWidget* buildMotionCard();
  QWidget* buildRunCard();
  void generateEventByType(int eventType);
  QWidget* presetBuilder();
  QWidget* recordBuilder();
  void showEventMarkers();

  void refreshInfoRow();
  void refreshHrArea();
  void refreshBattery();
  void refreshRunControl();
  void refreshImuButtons();

  std::unique_ptr<MeasureScreenState> state_;
  QPointer<ExpInfoViewModel> expInfo_;
  QPointer<UserViewModel> user_;

  QVBoxLayout* infoHost_ = nullptr;
  QWidget* infoRow_ = nullptr;
  DashboardCard* expCard_ = nullptr;
  DashboardCard* participantCard_ = nullptr;
  QLabel* expTitle_ = nullptr;
  QLabel* participantText_ = nullptr;
  PpgChart* ppgChart_ = nullptr;
  HrChart* hrChart_ = nullptr;
  QWidget* hrNotice_ = nullptr;
  QLabel* hrNoticeText_ = nullptr;
  MotionChart* motionChart_ = nullptr;
  QLabel* imuTitle_ = nullptr;
  QList<QPushButton*> imuButtons_;
  QToolButton* filter_ = nullptr;
  QLabel* batteryIcon_ = nullptr;
  QLabel* batteryText_ = nullptr;
  QLabel* elapsed_ = nullptr;
  QPushButton* startStop_ = nullptr;
  QWidget* eventArea_ = nullptr;
  QVBoxLayout* eventBox_ = nullptr;
};
