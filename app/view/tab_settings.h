#pragma once
// The settings tab: a menu of cells under section titles; each opens a page or a dialog.

#include <functional>

#include "view/navigator.h"

class SettingsScreen : public Screen {
  Q_OBJECT
 public:
  explicit SettingsScreen(Navigator& navigator, QWidget* parent = nullptr);
};

// A full-width white cell with a thin light-grey border and the title at the left; the whole
// cell reacts to a tap. `hasDepth` adds a forward arrow at the right end.
QWidget* settingCell(const QString& title, std::function<void()> onTap, bool hasDepth = false);

// The "버전 정보" dialog.
void showVersionDialog(Navigator& navigator);

// The "로그아웃" confirmation: signs out and returns to a new sign-in screen, unless an upload
// is running (then a notice says why not).
void showSignOutDialog(Navigator& navigator);
