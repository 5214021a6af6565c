#pragma once
// The dialog frames every screen shares. They only build the dialog's content; the caller
// shows it with Navigator::showDialog and decides what each action does.

#include <QList>
#include <QString>

class QWidget;
class AppButton;

// A white dialog, 430 wide at most and 15 from the window's edges, corners of radius 8:
// title (size 25), a grey divider, `content` stacked, then `actions` in one centred row.
// At most `height` high; shrinks to its content.
QWidget* generalDialog(const QString& title, const QList<QWidget*>& content,
                       const QList<QWidget*>& actions, int height = 500);

// The experiment list: header "실험 목록" / "실험을 선택해 주세요", divider, then `list`
// filling the rest; 12 from the window's edges, between 300 and 600 high.
QWidget* expSelectListDialog(QWidget* list);

// A button for a dialog's action row: 130 wide.
AppButton* dialogButton(const QString& text, bool filled);
