#pragma once
// Choice buttons without state of their own: selected when value == groupValue; the caller
// rebuilds them with the new group value after onChanged.

#include <QPushButton>

#include <functional>

class SenvixRadioButton : public QPushButton {
  Q_OBJECT
 public:
  SenvixRadioButton(const QString& label, int groupValue, int value,
                    std::function<void(int)> onChanged, QWidget* parent = nullptr);
  void setGroupValue(int groupValue);
  bool isSelected() const { return groupValue_ == value_; }
  int value() const { return value_; }

 private:
  void restyle();
  int groupValue_;
  int value_;
  std::function<void(int)> onChanged_;
};

// The event buttons of the measurement screen: the same control in every respect.
class RecordRadioButton : public SenvixRadioButton {
  Q_OBJECT
 public:
  using SenvixRadioButton::SenvixRadioButton;
};
