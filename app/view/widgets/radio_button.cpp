/*
 * A push button that shows itself selected when its group value equals its own value. A click only
 * reports its value through onChanged; the look changes when the caller passes the new group value
 * to setGroupValue, which restyles it.
 */
#include "view/widgets/radio_button.h"

#include "style.h"

SenvixRadioButton::SenvixRadioButton(const QString& label, int groupValue, int value,
                                     std::function<void(int)> onChanged, QWidget* parent)
    : QPushButton(label, parent),
      groupValue_(groupValue),
      value_(value),
      onChanged_(std::move(onChanged)) {
  setCursor(Qt::PointingHandCursor);
  setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
  setFixedHeight(48);
  // A click does not select the button: it stays unselected until setGroupValue brings a group
  // value equal to value_.
  connect(this, &QPushButton::clicked, this, [this]() {
    if (onChanged_) onChanged_(value_);
  });
  // Runs after the initializers so isSelected already compares the given groupValue and value.
  restyle();
}

void SenvixRadioButton::setGroupValue(int groupValue) {
  // An unchanged group value skips the style sheet rebuild.
  if (groupValue_ == groupValue) return;
  groupValue_ = groupValue;
  restyle();
}

void SenvixRadioButton::restyle() {
  const QString primary = AppStyle::cssColor(AppColors::primary);
  if (isSelected()) {
    setStyleSheet(QStringLiteral("QPushButton { background: %1; color: white; border: none;"
                                 " border-radius: 5px; font-size: 16px; font-weight: 600; }"
                                 "QPushButton:pressed { background: %2; }")
                      .arg(primary, AppStyle::cssColor(AppColors::primaryPressed)));
  } else {
    setStyleSheet(QStringLiteral("QPushButton { background: white; color: %1;"
                                 " border: 2px solid %2; border-radius: 5px; font-size: 16px; }"
                                 "QPushButton:pressed { background: #ececec; }")
                      .arg(AppStyle::cssColor(AppColors::fieldBorder),
                           AppStyle::cssColor(AppColors::radioBorder)));
  }
}
