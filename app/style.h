#pragma once
// The application's one look: colours, the three button state resolvers and the style sheet
// built from them. Widgets are not touched here; view/theme applies this to the application.

#include <QColor>
#include <QFont>
#include <QSet>
#include <QString>
#include <QStringList>

namespace AppColors {
inline const QColor primary = QColor(0x24, 0x30, 0x6B);         // 0xFF24306B
inline const QColor primaryPressed = QColor(0x12, 0x1B, 0x45);  // 0xFF121B45
inline const QColor white = QColor(0xFF, 0xFF, 0xFF);
inline const QColor whitePressed = QColor(0xD0, 0xD0, 0xD0);
inline const QColor fieldBorder = QColor(0x70, 0x70, 0x70);  // also the unselected radio label
inline const QColor radioBorder = QColor(0xE8, 0xE8, 0xE8);
inline const QColor dialogTitle = QColor(0x33, 0x33, 0x33);
inline const QColor idleCircle = QColor(0xD3, 0xD6, 0xE1);
inline const QColor pageBackground = QColor(0xF3, 0xF4, 0xF8);
}  // namespace AppColors

// Interaction states a button can be in; the resolvers only look at `pressed`.
enum class ButtonState { hovered, focused, pressed, dragged, selected, disabled };
using ButtonStates = QSet<ButtonState>;

struct AppPrimaryFilledButtonColor {
  static QColor resolve(const ButtonStates& states) {
    return states.contains(ButtonState::pressed) ? AppColors::primaryPressed : AppColors::primary;
  }
};

struct AppWhiteFilledButtonColor {
  static QColor resolve(const ButtonStates& states) {
    return states.contains(ButtonState::pressed) ? AppColors::whitePressed : AppColors::white;
  }
};

struct AppButtonElevation {
  static double resolve(const ButtonStates& states) {
    return states.contains(ButtonState::pressed) ? 1.0 : 4.0;
  }
};

namespace AppStyle {
inline constexpr int buttonHeight = 55;
inline constexpr int buttonRadius = 5;
inline constexpr int buttonLabelSize = 17;
inline constexpr int fieldMinHeight = 50;

// "NotoSans" first, then the Korean faces of each platform, so Hangul never falls back to
// boxes.
QStringList fontFamilies();
QFont appFont(int pixelSize = 14, int weight = QFont::Normal);

// The single style sheet of the application (text fields, the three button kinds, the
// pressed colours of the resolvers). Buttons choose their kind with the dynamic property
// "kind": "filled", "raised" or "outlined".
QString styleSheet();

// "#RRGGBB" / "rgba(...)" text of a colour for style sheets.
QString cssColor(const QColor& c);
}  // namespace AppStyle
