#include "gui_session.h"

#include "app_main.h"
#include "bluetooth/ble_controller.h"
#include "bluetooth/sensor_central.h"
#include "core/controller_registry.h"
#include "measurement/headless_run.h"
#include "view/my_app.h"

GuiSession::GuiSession(bool simulate) : central_(makeSensorCentral(scheduler_, simulate)) {
  setDefaultSensorCentral(central_.get());
  window_ = std::make_unique<QWidget>();
  window_->setWindowTitle(QStringLiteral("senvix_ppg"));
  window_->resize(1280, 720);
  StartupOptions options;
  options.scheduler = &scheduler_;
  startApplication(window_.get(), options);
  root_ = window_->findChild<MyApp*>();
}

GuiSession::~GuiSession() {
  // The link's last operations finish while the clock still runs, else they stay suspended.
  if (auto* ble = ControllerRegistry::instance().find<BleController>()) {
    ClockDriver clock(scheduler_, nullptr);
    closeSensorLink(*ble, clock);
  }
  // Screens first, then whatever controllers are left, while the central they use still
  // exists; the central last.
  window_.reset();
  ControllerRegistry::instance().clear();
  setDefaultSensorCentral(nullptr);
  central_.reset();
}
