/*
 * Builds themed push buttons whose drop shadow follows the pressed and enabled state. setElevation
 * keeps one drop-shadow effect per widget in step with an elevation value.
 */
#include "view/widgets/app_button.h"

#include <QGraphicsDropShadowEffect>

#include "style.h"

namespace {
const char* kindName(ButtonKind k) {
  switch (k) {
    case ButtonKind::filled:
      return "filled";
    case ButtonKind::raised:
      return "raised";
    case ButtonKind::outlined:
      return "outlined";
    case ButtonKind::text:
      return "text";
  }
  return "text";
}
}  // namespace

void setElevation(QWidget* widget, double elevation) {
  auto* effect = qobject_cast<QGraphicsDropShadowEffect*>(widget->graphicsEffect());
  // Zero or less removes the shadow; replacing the effect with nullptr also deletes the old
  // effect.
  if (elevation <= 0) {
    if (effect) widget->setGraphicsEffect(nullptr);
    return;
  }
  if (!effect) {
    effect = new QGraphicsDropShadowEffect(widget);
    effect->setColor(QColor(0, 0, 0, 70));
    widget->setGraphicsEffect(effect);
  }
  // For example, elevation 4 gives a blur radius of 10 and a downward offset of 2.
  effect->setBlurRadius(elevation * 2.5);
  effect->setOffset(0, elevation / 2.0);
}

AppButton::AppButton(const QString& text, ButtonKind kind, QWidget* parent)
    : QPushButton(text, parent), kind_(kind) {
  setProperty("kind", kindName(kind));
  setCursor(Qt::PointingHandCursor);
  // Text buttons keep their natural size and get no shadow. The other kinds span the full width at
  // the theme height and re-resolve their shadow on each press and release.
  if (kind != ButtonKind::text) {
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setFixedHeight(AppStyle::buttonHeight);
    updateElevation();
    connect(this, &QPushButton::pressed, this, &AppButton::updateElevation);
    connect(this, &QPushButton::released, this, &AppButton::updateElevation);
  }
}

void AppButton::setFixedButtonHeight(int h) {
  setStyleSheet(QStringLiteral("min-height: %1px; max-height: %1px;").arg(h));
  setFixedHeight(h);
}

void AppButton::updateElevation() {
  ButtonStates states;
  if (isDown()) states.insert(ButtonState::pressed);
  if (!isEnabled()) states.insert(ButtonState::disabled);
  // An outlined button on white reads better flat; the resolver still decides when it lifts.
  const double e = AppButtonElevation::resolve(states);
  setElevation(this, kind_ == ButtonKind::outlined ? e / 4.0 : e);
}
