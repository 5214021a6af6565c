#pragma once
// The sensor light page: three levels on a slider, kept by SettingDeviceViewModel.

#include "view/navigator.h"

class QSlider;
class SettingDeviceViewModel;

class SensorLightSetting : public Screen {
  Q_OBJECT
 public:
  explicit SensorLightSetting(Navigator& navigator, QWidget* parent = nullptr);
  QSlider* slider() const { return slider_; }

 private:
  SettingDeviceViewModel* settings_;
  QSlider* slider_;
};
