#pragma once
// Choosing the experiment of the next recordings: load one of the user's experiments from
// the research server (list dialog, then SetExpInfoScreen above it) or create a new one.

#include <QCoro/QCoroTask>
#include <QList>
#include <QPointer>

#include "model/experiment.h"
#include "view/navigator.h"

class ExpInfoViewModel;

class ExperimentInfoSelectScreen : public Screen {
  Q_OBJECT
 public:
  explicit ExperimentInfoSelectScreen(Navigator& navigator, QWidget* parent = nullptr);

  // Loads the user's experiments once; the screen does not wait for it.
  QCoro::Task<> _initializeExpList();
  // The two tiles.
  void openExpList();
  void openNewExperiment();
  // A tap on row `index` of the open list dialog.
  void selectRow(int index);

  QWidget* listDialog() const { return listDialog_; }
  // The experiments the open dialog shows (its rows are fixed when it opens).
  const QList<Experiments>& shownRows() const { return shownRows_; }

  // What a row shows on its second line: "공개 실험" / "비공개 실험" and the data type name
  // (empty for a missing or unknown code).
  static QString accessAndTypeText(const Experiments& e);
  // A row needs an id and a title to be selected.
  static bool isSelectable(const Experiments& e);

 private:
  QWidget* buildRow(const Experiments& e, int index);

  QPointer<ExpInfoViewModel> expInfoViewModel_;
  QPointer<QWidget> listDialog_;
  QList<Experiments> shownRows_;
};
