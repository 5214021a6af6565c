#pragma once
// Small layout helpers shared by the screens.

#include <QWidget>

#include <functional>

class QScrollArea;
class QVBoxLayout;

// A vertically scrolling page; the returned layout fills `content`.
QScrollArea* makeScrollPage(QWidget* content, const QColor& background = Qt::white);

// A screen body: app bar (optional) on top, `body` below.
QVBoxLayout* screenColumn(QWidget* screen);

// A clickable label-like widget: calls `onTap` on a mouse release inside it.
void onTap(QWidget* widget, std::function<void()> fn);
