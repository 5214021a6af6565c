#pragma once
// The two fixed information pages of the settings tab.

#include "view/navigator.h"

class InputDataSetting : public Screen {
  Q_OBJECT
 public:
  explicit InputDataSetting(Navigator& navigator, QWidget* parent = nullptr);
};

class TermsSettingScreen : public Screen {
  Q_OBJECT
 public:
  explicit TermsSettingScreen(Navigator& navigator, QWidget* parent = nullptr);
};
