#pragma once
// The desktop application as the host runs it: the real clock, the sensor central (with the
// simulated sensor when asked), the window and the root screen. Needs a QApplication.

#include <QWidget>

#include <memory>

#include "core/qt_scheduler.h"

class BleCentral;
class MyApp;

class GuiSession {
 public:
  explicit GuiSession(bool simulate);
  ~GuiSession();
  GuiSession(const GuiSession&) = delete;
  GuiSession& operator=(const GuiSession&) = delete;

  QWidget& window() { return *window_; }
  MyApp* root() const { return root_; }
  QtScheduler& scheduler() { return scheduler_; }
  BleCentral* central() const { return central_.get(); }

 private:
  QtScheduler scheduler_;
  std::unique_ptr<BleCentral> central_;
  std::unique_ptr<QWidget> window_;
  MyApp* root_ = nullptr;
};
