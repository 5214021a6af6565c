#pragma once
// Creating a new experiment: name, event type and events; saving creates it on the research
// server and selects it.

#include "view/measure_exp_info.h"

class SetExpInfoNewScreen : public ExpInfoEditorScreen {
  Q_OBJECT
 public:
  explicit SetExpInfoNewScreen(Navigator& navigator, QWidget* parent = nullptr);
  void onSavePressed() override;
  void onCancelPressed() override;
  // Asks whether to reset name and events.
  void onResetPressed();
  // True from the press of "저장" until the server has answered.
  bool isSaving() const { return saving_; }

 private:
  QCoro::Task<> _createExperiment(QString title);
  bool saving_ = false;
};
