#pragma once
// Line icons drawn with QPainter, so the program carries no icon font.

#include <QColor>
#include <QIcon>
#include <QPixmap>

enum class AppIcon {
  person,
  lock,
  bluetooth,
  refresh,
  arrowBack,
  chevronRight,
  list,
  monitorHeart,
  settings,
  play,
  stop,
  filter,
  filterOff,
  batteryAlert,
  battery2,
  battery3,
  battery4,
  battery5,
  battery6,
  batteryFull,
  cloudUpload,
  cloudDone,
  moreVert,
  checkBox,
  checkBoxBlank,
};

QPixmap iconPixmap(AppIcon icon, int size, const QColor& color, qreal dpr = 2.0);
QIcon appIcon(AppIcon icon, const QColor& color, int size = 24);

// Battery icon for a charge in percent, by the bars table of the measurement screen.
AppIcon batteryIconFor(double percent);
