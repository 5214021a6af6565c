/*
 * Sets one look for the whole application: the Fusion style, a size-14 app font, a white palette
 * with primary-coloured button text and highlights, and then the app style sheet on top.
 */
#include "view/theme.h"

#include <QApplication>
#include <QPalette>
#include <QStyle>
#include <QStyleFactory>

#include "style.h"

void applyAppTheme(QApplication& app) {
  // One look on every platform and whatever the system's dark setting.
  if (QStyle* fusion = QStyleFactory::create(QStringLiteral("Fusion"))) app.setStyle(fusion);
  app.setFont(AppStyle::appFont(14));
  // Starting from the style's standard palette, not the system's, ignores the desktop colour
  // scheme.
  QPalette pal = app.style()->standardPalette();
  pal.setColor(QPalette::Window, Qt::white);
  pal.setColor(QPalette::Base, Qt::white);
  pal.setColor(QPalette::WindowText, QColor(0x22, 0x22, 0x22));
  pal.setColor(QPalette::Text, QColor(0x22, 0x22, 0x22));
  pal.setColor(QPalette::Button, Qt::white);
  pal.setColor(QPalette::ButtonText, AppColors::primary);
  pal.setColor(QPalette::Highlight, AppColors::primary);
  pal.setColor(QPalette::HighlightedText, Qt::white);
  app.setPalette(pal);
  app.setStyleSheet(AppStyle::styleSheet());
}
