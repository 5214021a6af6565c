#pragma once
// How the run's recording reaches the operator: a line on the run card (recording dot, the raw
// file's name and growing size, or that nothing is being recorded), the "기록 오류" notice, and
// the dialog after a stop that names the folder and the files.

#include <QList>
#include <QPointer>
#include <QWidget>

#include <functional>

class QLabel;
class AppButton;
class MeasureScreenState;
class Navigator;

// "812 B", "12.3 KB", "4.1 MB".
QString fileSizeText(qint64 bytes);

class RecordingStatusLine : public QWidget {
  Q_OBJECT
 public:
  // Follows `state` (not owned) and shows the notice on `navigator` for every new error.
  RecordingStatusLine(MeasureScreenState* state, Navigator& navigator, QWidget* parent = nullptr);

  QLabel* text() const { return text_; }
  QLabel* detail() const { return detail_; }
  // Redraws from the state; called on its signals.
  void refresh();

 private:
  void onErrorChanged();

  QPointer<MeasureScreenState> state_;
  Navigator& navigator_;
  QLabel* dot_;
  QLabel* text_;
  QLabel* detail_;
};

// The after-stop dialog for the files of `state`'s last run; nullptr when the run made none.
// "폴더 열기" opens the folder with the system's file manager (through QDesktopServices, so a
// test can install its own handler for "file" URLs), "확인" closes the dialog. `extraActions`
// go between the two (the caller connects them).
QWidget* runFilesDialog(Navigator& navigator, const MeasureScreenState& state,
                        const QList<AppButton*>& extraActions = {});
