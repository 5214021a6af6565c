#pragma once
// "파일 관리": the saved-data list as a page of its own, opened from the device search screen
// by a signed-in user.

#include "view/navigator.h"

class SavedDataList;

class BtDataListScreen : public Screen {
  Q_OBJECT
 public:
  explicit BtDataListScreen(Navigator& navigator, QWidget* parent = nullptr);
  SavedDataList* list() const { return list_; }

 private:
  SavedDataList* list_;
};
