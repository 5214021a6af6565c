/*
 * Reads and writes one boolean under a fixed QSettings key; it is false when never set.
 */
#include "service/export_settings.h"

#include <QSettings>

namespace exportSettings {

namespace {
constexpr char kKey[] = "recording/edfAfterEachRun";
}

bool edfAfterEachRun() {
  return QSettings().value(QLatin1String(kKey), false).toBool();
}

void setEdfAfterEachRun(bool on) {
  QSettings().setValue(QLatin1String(kKey), on);
}

}  // namespace exportSettings
