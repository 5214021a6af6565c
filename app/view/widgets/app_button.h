#pragma once
// The three themed button kinds (plus a flat text button), with the elevation resolver
// driving a soft shadow.

#include <QPushButton>

enum class ButtonKind { filled, raised, outlined, text };

class AppButton : public QPushButton {
  Q_OBJECT
 public:
  AppButton(const QString& text, ButtonKind kind, QWidget* parent = nullptr);
  ButtonKind kind() const { return kind_; }
  // Replaces a property of the theme for this one button (e.g. a 60-high sign-in button).
  void setFixedButtonHeight(int h);

 private:
  void updateElevation();
  ButtonKind kind_;
};

// A shadow that stands for a material elevation.
void setElevation(QWidget* widget, double elevation);
