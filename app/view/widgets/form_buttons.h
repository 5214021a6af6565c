#pragma once
// The bottom of a form screen: outlined "취소" and filled "저장" side by side.

class QPushButton;
class QWidget;

struct FormButtons {
  QWidget* bar;
  QPushButton* cancel;
  QPushButton* save;
};

FormButtons cancelSaveBar();
