#pragma once
// One window, one stack of screens. Screens are created by the navigator so that the
// controllers they register while being created belong to their route and go away with it.
// Dialogs belong to the route that was on top when they opened: a screen pushed later covers
// them, and going back pops that screen first. Notices float over everything.

#include <QPointer>
#include <QWidget>

#include <functional>
#include <memory>
#include <typeindex>
#include <vector>

#include "core/controller_registry.h"
#include "core/scheduler.h"

class Navigator;
class NoticeCenter;
class DialogLayer;

// Base of every screen (and of pages embedded in a screen).
class Screen : public QWidget {
  Q_OBJECT
 public:
  explicit Screen(Navigator& navigator, QWidget* parent = nullptr);

  Navigator& navigator() const { return *navigator_; }
  // Asked before the screen's route is popped by a back action; false keeps it.
  virtual bool onWillPop() { return true; }
  // Called each time the screen becomes the top of the stack again.
  virtual void onBecameTop() {}
  // Called when the route is removed, before its controllers are: a screen lets go of state
  // that uses them here (its widgets are deleted later, from the event loop).
  virtual void dispose() {}

 private:
  // The navigator deletes every screen it made before it goes (see ~Navigator), so this is
  // set for a screen's whole life, its destructor included.
  QPointer<Navigator> navigator_;
};

class Navigator : public QWidget {
  Q_OBJECT
 public:
  using RouteId = ControllerRegistry::RouteId;
  using Factory = std::function<Screen*(Navigator&)>;

  Navigator(Scheduler& scheduler, ControllerRegistry& registry, QWidget* parent = nullptr);
  ~Navigator() override;

  Scheduler& scheduler() const { return scheduler_; }
  ControllerRegistry& registry() const { return registry_; }

  // Pushing a screen of the top screen's type does nothing (returns nullptr) and creates
  // nothing.
  template <class S, class... Args>
  S* push(Args&&... args) {
    return static_cast<S*>(pushRoute(typeid(S), factoryFor<S>(std::forward<Args>(args)...)));
  }
  // The old top goes first (with its controllers), then the new screen is created.
  template <class S, class... Args>
  S* replace(Args&&... args) {
    return static_cast<S*>(replaceRoute(typeid(S), factoryFor<S>(std::forward<Args>(args)...)));
  }
  template <class S, class... Args>
  S* replaceAll(Args&&... args) {
    return static_cast<S*>(replaceAllRoutes(typeid(S), factoryFor<S>(std::forward<Args>(args)...)));
  }

  Screen* pushRoute(std::type_index type, const Factory& make);
  Screen* replaceRoute(std::type_index type, const Factory& make);
  Screen* replaceAllRoutes(std::type_index type, const Factory& make);

  // A back action: closes the notice that is showing, else the top route's newest dialog,
  // else pops the top screen unless it refuses or is the last one. True when something was
  // closed or popped.
  bool back();
  // Closes every notice and the top route's dialogs, then goes back one screen.
  bool backWithOverlaysClosed();
  // Pops the top screen without asking it (a screen leaving itself).
  void pop();

  bool canGoBack() const { return routes_.size() > 1; }
  int depth() const { return static_cast<int>(routes_.size()); }
  Screen* top() const;
  Screen* screenAt(int index) const;
  // True when `screen` (or the screen that contains it) has a route below it.
  bool hasRouteBelow(const QWidget* widget) const;

  // Notices.
  void showNotice(const QString& title, const QString& text, int seconds);
  void closeAllNotices();
  bool isNoticeShowing() const;
  // Title and text of the notice on screen, empty when none.
  QString currentNoticeTitle() const;
  QString currentNoticeText() const;
  int queuedNoticeCount() const;

  // Dialogs: modal over the current screen, owned by its route; `dismissible` lets a tap
  // outside close it. The navigator owns `dialog` from here on.
  void showDialog(QWidget* dialog, bool dismissible = true);
  void closeDialog(QWidget* dialog);
  // Closes the top route's newest dialog.
  void closeTopDialog();
  // Closes the dialogs of every route.
  void closeAllDialogs();
  // Open dialogs of every route, covered ones included.
  int dialogCount() const;
  bool isDialogOpen(const QWidget* dialog) const;
  // The top route's newest dialog (the one on screen), or nullptr.
  QWidget* topDialog() const;

  // Runs `fn` once the current event has been handled and the next frame is due.
  void addPostFrameCallback(std::function<void()> fn);

  // What "close the application" does (the host quits its event loop; tests record it).
  void setCloseAppHandler(std::function<void()> handler) { closeApp_ = std::move(handler); }
  // Marks the close as confirmed (the window's close guard then lets it through) and runs the
  // handler.
  void requestCloseApp();
  bool isAppCloseRequested() const { return appCloseRequested_; }

  // The window's close button: the top screen may refuse it like a back action.
  bool allowWindowClose();

  static Navigator* of(const QWidget* widget);

 signals:
  void stackChanged();
  void noticeChanged();
  // First thing in the destructor: from here on nothing may use the navigator.
  void tearingDown();

 protected:
  void resizeEvent(QResizeEvent* event) override;

 private:
  struct Route {
    RouteId id;
    std::type_index type;
    QPointer<Screen> screen;
  };

  template <class S, class... Args>
  static Factory factoryFor(Args&&... args) {
    return [=](Navigator& nav) -> Screen* { return new S(nav, args...); };
  }

  Screen* createRoute(std::type_index type, const Factory& make);
  RouteId topRouteId() const;
  void removeRoute(Route route);
  void showTop();
  // A removed screen or closed dialog is deleted from the event loop; the navigator deletes
  // those still waiting when it goes, so none outlives it (or the clock and registry it
  // hands out).
  void retire(QWidget* widget);

  Scheduler& scheduler_;
  ControllerRegistry& registry_;
  std::vector<Route> routes_;
  NoticeCenter* notices_;
  DialogLayer* dialogs_;
  std::vector<QPointer<QWidget>> retired_;
  std::function<void()> closeApp_;
  bool appCloseRequested_ = false;
};
