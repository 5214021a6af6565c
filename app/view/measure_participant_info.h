#pragma once
// The participant of the next recordings: name, gender and age, saved into
// ParticipantInfoViewModel only by "저장".

#include <QPointer>

#include "view/navigator.h"

class QLabel;
class QLineEdit;
class QPushButton;
class ParticipantInfoViewModel;
class SenvixRadioButton;

class SetPInfoScreen : public Screen {
  Q_OBJECT
 public:
  explicit SetPInfoScreen(Navigator& navigator, QWidget* parent = nullptr);

  QLineEdit* nameField() const { return nameController_; }
  QLineEdit* ageField() const { return ageController_; }
  QLabel* nameError() const { return nameError_; }
  QLabel* ageError() const { return ageError_; }
  int selectedGender() const { return selectedGender_; }
  void _genderSetter(int value);
  // Validates both fields; true when the form may be saved.
  bool validate();
  void onSavePressed();

 protected:
  void mousePressEvent(QMouseEvent* event) override;

 private:
  QPointer<ParticipantInfoViewModel> participantInfoViewModel_;
  QLineEdit* nameController_;
  QLineEdit* ageController_;
  QLabel* nameError_;
  QLabel* ageError_;
  QList<SenvixRadioButton*> genderButtons_;
  int selectedGender_ = 0;
};
