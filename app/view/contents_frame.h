#pragma once
// The main frame: bottom tab bar and the selected tab's screen. Refuses tab
// changes while a measurement runs and cannot be left by a back action (it asks
// to close the application).

#include <QPointer>

#include "view/navigator.h"

class QHBoxLayout;
class QToolButton;
class QVBoxLayout;
class BleController;
class MeasureScreenState;
class UserViewModel;

class ContentsFrameScreen : public Screen {
  Q_OBJECT
 public:
  explicit ContentsFrameScreen(Navigator& navigator, QWidget* parent = nullptr);
  ~ContentsFrameScreen() override;

  bool onWillPop() override;
  void dispose() override;

  int selectedTabIndex() const { return selectedTabIndex_; }
  // The labels of the tab bar as currently built.
  QStringList tabLabels() const;
  void onTabTapped(int index);
  QToolButton* tabButton(int index) const;
  QWidget* currentTabScreen() const { return current_; }
  bool isSignedIn() const;
  // The measurement tab's state while it is shown.
  MeasureScreenState* runState() const;
  // A run is active or its start or stop sequence is still under way: tabs stay locked.
  bool isRunInProgress() const;

  // "앱 종료"; during a run it asks to stop the run first and quits once the stop completed.
  void showExitDialog();

 private:
  enum class Tab { savedData, measure, settings };
  QList<Tab> tabSet() const;
  void build();

  QPointer<BleController> bleController_;
  QPointer<UserViewModel> userViewModel_;
  int selectedTabIndex_ = 1;
  QVBoxLayout* column_;
  QWidget* current_ = nullptr;
  QWidget* bar_ = nullptr;
  QHBoxLayout* barRow_ = nullptr;
  QList<QToolButton*> buttons_;
  QPointer<QWidget> exitDialog_;
};

// The saved-data tab of a signed-in user; its list and upload screens are not
// part of this version, so it says so.
class DataListScreen : public Screen {
  Q_OBJECT
 public:
  explicit DataListScreen(Navigator& navigator, QWidget* parent = nullptr);
};
