/*
 * Turns the colours, sizes and button resolvers of style.h into the application font and style
 * sheet text. The sheet takes its primary and white colours, idle and pressed, from the resolvers,
 * so the sheet and painted buttons use the same colours.
 */
#include "style.h"

namespace AppStyle {

QStringList fontFamilies() {
  // Order matters: earlier families are preferred over later ones, with "sans-serif" as the last
  // choice.
  return {QStringLiteral("NotoSans"),
          QStringLiteral("Noto Sans"),
          QStringLiteral("Noto Sans CJK KR"),
          QStringLiteral("Malgun Gothic"),
          QStringLiteral("Apple SD Gothic Neo"),
          QStringLiteral("sans-serif")};
}

QFont appFont(int pixelSize, int weight) {
  QFont f;
  f.setFamilies(fontFamilies());
  f.setPixelSize(pixelSize);
  // The int weight is cast straight to QFont::Weight, so callers pass values on Qt's weight scale,
  // such as QFont::Normal (400) or 700.
  f.setWeight(static_cast<QFont::Weight>(weight));
  return f;
}

QString cssColor(const QColor& c) {
  // Opaque colours give lowercase "#rrggbb" from QColor::name, e.g. primary gives "#24306b"; any
  // other alpha is written as 0 to 255, e.g. alpha 30 gives "rgba(36, 48, 107, 30)".
  if (c.alpha() == 255) return c.name(QColor::HexRgb);
  return QStringLiteral("rgba(%1, %2, %3, %4)")
      .arg(c.red())
      .arg(c.green())
      .arg(c.blue())
      .arg(c.alpha());
}

QString styleSheet() {
  const ButtonStates idle;
  const ButtonStates pressed{ButtonState::pressed};
  const QString primary = cssColor(AppPrimaryFilledButtonColor::resolve(idle));
  const QString primaryDown = cssColor(AppPrimaryFilledButtonColor::resolve(pressed));
  const QString white = cssColor(AppWhiteFilledButtonColor::resolve(idle));
  const QString whiteDown = cssColor(AppWhiteFilledButtonColor::resolve(pressed));

  // The first arg call fills %1 to %5 at once; each later single-argument arg replaces the lowest
  // remaining placeholder, so they must stay in this order: %6 is fieldMinHeight 50, %7
  // buttonHeight 55, %8 buttonRadius 5, %9 buttonLabelSize 17.
  return QStringLiteral(R"(
QWidget#screenPage { background: white; }
QLineEdit {
  background: white; border: 1px solid %5; border-radius: 5px;
  min-height: %6px; padding: 0 10px; font-size: 16px; color: #222;
}
QLineEdit:focus { border: 2px solid %1; }
QPushButton[kind="filled"], QPushButton[kind="raised"], QPushButton[kind="outlined"] {
  min-height: %7px; max-height: %7px; border-radius: %8px;
  font-size: %9px; font-weight: 600; padding: 0 12px;
}
QPushButton[kind="filled"] { background: %1; color: white; border: none; }
QPushButton[kind="filled"]:pressed { background: %2; }
QPushButton[kind="filled"]:disabled { background: #9aa0b8; }
QPushButton[kind="raised"] { background: %3; color: %1; border: none; }
QPushButton[kind="raised"]:pressed { background: %4; }
QPushButton[kind="outlined"] { background: white; color: %1; border: 2px solid %1; }
QPushButton[kind="outlined"]:pressed { background: %4; }
QPushButton[kind="outlined"]:disabled { color: #9e9e9e; border-color: #9e9e9e; }
QPushButton[kind="text"] {
  background: transparent; border: none; color: %1; font-size: 15px; font-weight: 600;
  padding: 6px 10px;
}
QPushButton[kind="text"]:pressed { background: rgba(36, 48, 107, 30); border-radius: 5px; }
QScrollArea { border: none; background: transparent; }
QScrollBar:vertical { width: 6px; background: transparent; }
QScrollBar::handle:vertical { background: rgba(0, 0, 0, 60); border-radius: 3px; min-height: 30px; }
QScrollBar::add-line:vertical, QScrollBar::sub-line:vertical { height: 0; }
QSlider::groove:horizontal { height: 4px; background: #c5c9da; border-radius: 2px; }
QSlider::sub-page:horizontal { background: %1; border-radius: 2px; }
QSlider::handle:horizontal {
  background: %1; width: 20px; height: 20px; margin: -8px 0; border-radius: 10px;
}
QToolTip { color: %1; background: white; border: 1px solid %1; padding: 4px; }
)")
      .arg(primary, primaryDown, white, whiteDown, cssColor(AppColors::fieldBorder))
      .arg(fieldMinHeight)
      .arg(buttonHeight)
      .arg(buttonRadius)
      .arg(buttonLabelSize);
}

}  // namespace AppStyle
