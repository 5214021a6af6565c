#pragma once
// The experiment information screens: the experiment name and the event configuration of the
// next runs. SetExpInfoNewScreen creates an experiment on the research server;
// SetExpInfoScreen edits the events of one loaded from the list, whose own entries are
// locked. Both work directly on ExpInfoViewModel and end by storing the run's event list.

#include <QPointer>
#include <QStringList>

#include "view/navigator.h"
#include "viewModel/exp_info_viewmodel.h"

class QLabel;
class QLineEdit;
class QPushButton;
class QVBoxLayout;
class SenvixRadioButton;

class ExpInfoEditorScreen : public Screen {
  Q_OBJECT
 public:
  ExpInfoViewModel* expInfo() const { return expInfoViewModel_; }
  QLineEdit* titleField() const { return titleController_; }
  // The texts of the manual entries, entry 0 first (what saving uses in manual mode).
  const QStringList& labelTexts() const { return labelControllers_; }
  QWidget* eventArea() const { return eventArea_; }
  QPushButton* saveButton() const { return save_; }
  QPushButton* cancelButton() const { return cancel_; }

  // The event area for the current event type.
  void buildEventSet();
  // The run's event list for the current settings (manual mode first takes the field texts
  // into eventNames).
  OrderedTextMap generateDataMap();
  // The row actions, as the rows call them.
  void deletePreset(int index);
  void deleteManualEntry(int index);
  void addManualEntry();
  // Opens the time dialog for entry 1 (start) or 2 (end) of preset `index`.
  void openTimeDialog(int index, int entry);

  virtual void onSavePressed() = 0;
  virtual void onCancelPressed() = 0;

 protected:
  enum class Mode { create, loaded };
  ExpInfoEditorScreen(Navigator& navigator, Mode mode, QWidget* parent);
  void mousePressEvent(QMouseEvent* event) override;

  void setLabelTexts(const QStringList& texts);
  QWidget* presetRows();
  QWidget* manualRows();
  void refusedDelete(int seconds);
  void updateTimeFields(int index);

  Mode mode_;
  QPointer<ExpInfoViewModel> expInfoViewModel_;
  QLineEdit* titleController_ = nullptr;
  QStringList labelControllers_;
  QList<SenvixRadioButton*> typeButtons_;
  QWidget* eventArea_ = nullptr;
  QVBoxLayout* eventBox_ = nullptr;
  QPushButton* save_ = nullptr;
  QPushButton* cancel_ = nullptr;
  // Start and end fields of each preset row, updated in place while the time dialog turns.
  QList<QPair<QLineEdit*, QLineEdit*>> timeFields_;
  // Set while this screen writes the controller itself (typing, time wheels): the rows stay.
  bool editingInPlace_ = false;
  bool isTitleEditable_ = true;
  int lockedNameCount_ = 0;
  int lockedPresetCount_ = 0;
};

class SetExpInfoScreen : public ExpInfoEditorScreen {
  Q_OBJECT
 public:
  explicit SetExpInfoScreen(Navigator& navigator, QWidget* parent = nullptr);
  bool isTitleEditable() const { return isTitleEditable_; }
  int lockedNameCount() const { return lockedNameCount_; }
  int lockedPresetCount() const { return lockedPresetCount_; }
  void onSavePressed() override;
  void onCancelPressed() override;
};
