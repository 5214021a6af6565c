/*
 * Holds the PPG light level chosen on the slider and logs every value it is set to. It also maps a
 * level to the text of the sensor's brightness command.
 */
#include "viewModel/setting_device_screen_viewmodel.h"

#include <QLocale>

#include <cmath>

#include "core/diag.h"

void SettingDeviceViewModel::setSlider(double value) {
  // Printed as a double: shortest form, with ".0" for whole values ("1.0").
  QString text = QString::number(value, 'g', QLocale::FloatingPointShortest);
  // Whole values get ".0" appended, so 1 is logged as "1.0" while 0.5 stays "0.5". Text with an
  // exponent, and values that are not finite, are left as printed.
  if (std::isfinite(value) && !text.contains('.') && !text.contains('e')) text += ".0";
  diag(QStringLiteral("light set: ") + text);
  // The log line is written even for an unchanged value; only a real change emits
  // lightLevelChanged.
  if (lightLevel_ == value) return;
  lightLevel_ = value;
  emit lightLevelChanged();
}

QString SettingDeviceViewModel::brightnessCommand(double level) {
  // These are exact comparisons, so a slider value such as 0.999 falls through to 255.
  if (level == 0.0) return QStringLiteral("\nset PPG_BRIGHTNESS 64\n");
  if (level == 1.0) return QStringLiteral("\nset PPG_BRIGHTNESS 128\n");
  return QStringLiteral("\nset PPG_BRIGHTNESS 255\n");
}
