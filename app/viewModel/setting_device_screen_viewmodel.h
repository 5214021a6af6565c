#pragma once
// The sensor's PPG light level for the next measurement runs. In memory only: every start
// of the application begins at the highest level.

#include <QObject>

#include "core/controller_registry.h"

class SettingDeviceViewModel : public QObject, public Controller {
  Q_OBJECT
  Q_PROPERTY(double lightLevel READ lightLevel WRITE setSlider NOTIFY lightLevelChanged)

 public:
  explicit SettingDeviceViewModel(QObject* parent = nullptr) : QObject(parent) {}

  // 0.0 "최소", 1.0 "보통", 2.0 "최대".
  double lightLevel() const { return lightLevel_; }
  void setSlider(double value);

  // The brightness command for a level: exactly 0 and 1 are dimmed, anything else is full.
  static QString brightnessCommand(double level);

 signals:
  void lightLevelChanged();

 private:
  double lightLevel_ = 2.0;
};
