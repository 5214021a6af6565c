/*
 * Keeps a stack of routes, each made of an id, a screen type and a screen; only the top screen is
 * shown and sized to the navigator. createRoute builds each screen inside a RouteCreationScope for
 * the new id, and removeRoute later closes that route's dialogs, disposes its screens, defers
 * their deletion and calls registry_.removeRoute for the id. Dialogs sit on barriers tied to the
 * route that was on top when they opened. Notices queue in NoticeCenter and are raised above
 * everything. back() gives way in this order: the current notice, the top route's newest dialog,
 * then the screen's onWillPop and a pop.
 */
#include "view/navigator.h"

#include <QApplication>
#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QResizeEvent>
#include <QStackedLayout>
#include <QVBoxLayout>

#include <deque>
#include <optional>

#include "style.h"

// ---------------------------------------------------------------------------------------------
// Notices: one at a time at the bottom, the rest wait in order.

class NoticeCenter : public QWidget {
 public:
  NoticeCenter(Scheduler& scheduler, Navigator* parent)
      : QWidget(parent), scheduler_(scheduler), nav_(parent) {
    // Notices never block taps on the widgets beneath them.
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setAttribute(Qt::WA_TranslucentBackground);
    auto* box = new QVBoxLayout(this);
    box->setContentsMargins(16, 12, 16, 12);
    box->setSpacing(4);
    title_ = new QLabel(this);
    text_ = new QLabel(this);
    for (QLabel* l : {title_, text_}) {
      l->setWordWrap(true);
      l->setStyleSheet(QStringLiteral("color: white; background: transparent;"));
      box->addWidget(l);
    }
    title_->setFont(AppStyle::appFont(15, QFont::Bold));
    text_->setFont(AppStyle::appFont(14));
    hide();
  }
  // Cancelling the timer stops a pending callback from running on a destroyed notice center.
  ~NoticeCenter() override { scheduler_.cancel(timer_); }

  void enqueue(const QString& title, const QString& text, int seconds) {
    queue_.push_back({title, text, seconds});
    // A new notice shows at once only when none is showing; otherwise it waits behind the others.
    if (!current_) showNext();
  }
  void closeAll() {
    // The queue is emptied before the current notice closes, and finishCurrent does not advance
    // the queue, so nothing follows.
    queue_.clear();
    finishCurrent();
  }
  // Closes the one showing; the next queued one follows.
  void closeCurrent() {
    finishCurrent();
    showNext();
  }
  bool showing() const { return current_.has_value(); }
  QString title() const { return current_ ? current_->title : QString(); }
  QString text() const { return current_ ? current_->text : QString(); }
  int queued() const { return static_cast<int>(queue_.size()); }

  // The box spans the navigator's width minus 12 px on each side, with at least 100 px, and sits
  // 24 px above the bottom; a 400 px navigator gives a width of 376. Height follows the wrapped
  // labels through height-for-width.
  void place() {
    if (!current_) return;
    const int margin = 12;
    const int w = std::max(100, nav_->width() - 2 * margin);
    const int h = layout()->hasHeightForWidth() ? layout()->totalHeightForWidth(w)
                                                : layout()->totalSizeHint().height();
    setGeometry(margin, nav_->height() - h - 24, w, h);
    raise();
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0, 0, 0, 190));
    p.drawRoundedRect(rect(), 10, 10);
  }

 private:
  struct Notice {
    QString title;
    QString text;
    int seconds;
  };

  void showNext() {
    if (current_ || queue_.empty()) return;
    current_ = queue_.front();
    queue_.pop_front();
    title_->setText(current_->title);
    text_->setText(current_->text);
    // An empty text hides the second label so the box shrinks to the title.
    text_->setVisible(!current_->text.isEmpty());
    show();
    place();
    // The callback zeroes the handle itself because the timer has already fired before
    // closeCurrent runs.
    timer_ = scheduler_.after(std::chrono::seconds(current_->seconds), [this]() {
      timer_ = 0;
      closeCurrent();
    });
    emit nav_->noticeChanged();
  }
  void finishCurrent() {
    // The timer is cancelled even when nothing is showing; noticeChanged is emitted only when a
    // notice actually closes.
    scheduler_.cancel(timer_);
    timer_ = 0;
    if (!current_) return;
    current_.reset();
    hide();
    emit nav_->noticeChanged();
  }

  Scheduler& scheduler_;
  Navigator* nav_;
  QLabel* title_;
  QLabel* text_;
  std::deque<Notice> queue_;
  std::optional<Notice> current_;
  Scheduler::Handle timer_ = 0;
};

// ---------------------------------------------------------------------------------------------
// Dialogs: each sits on its own dimmed barrier that covers the window. A dialog belongs to the
// route that was on top when it opened: a route pushed later covers it, and it goes away with
// its route.

class DialogBarrier : public QWidget {
 public:
  DialogBarrier(QWidget* dialog, bool dismissible, Navigator::RouteId owner, Navigator* nav)
      : QWidget(nav), dialog_(dialog), dismissible_(dismissible), owner_(owner), nav_(nav) {
    // Reparenting makes the dialog a child of the barrier, so it is deleted along with the
    // barrier.
    dialog_->setParent(this);
    dialog_->show();
  }
  QWidget* dialog() const { return dialog_; }
  Navigator::RouteId owner() const { return owner_; }

  void place() {
    setGeometry(nav_->rect());
    // The side margin comes from the dialog's "horizontalMargin" property, or 15. In a 400×800
    // navigator the width is min(maximumWidth, 370), and the height is clamped to at most 760.
    const int margin = dialog_->property("horizontalMargin").isValid()
                           ? dialog_->property("horizontalMargin").toInt()
                           : 15;
    const int w = std::min(dialog_->maximumWidth(), width() - 2 * margin);
    int h = dialog_->hasHeightForWidth() ? dialog_->heightForWidth(w) : -1;
    if (h < 0) h = dialog_->sizeHint().height();
    h = std::clamp(h, dialog_->minimumHeight(), std::min(dialog_->maximumHeight(), height() - 40));
    dialog_->setGeometry((width() - w) / 2, (height() - h) / 2, w, h);
    raise();
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.fillRect(rect(), QColor(0, 0, 0, 138));
  }
  void mousePressEvent(QMouseEvent* e) override {
    // Only presses on the dimmed area, outside the dialog, reach this check; they close a
    // dismissible dialog.
    if (dismissible_ && !dialog_->geometry().contains(e->position().toPoint())) {
      nav_->closeDialog(dialog_);
    }
  }

 private:
  QWidget* dialog_;
  bool dismissible_;
  Navigator::RouteId owner_;
  Navigator* nav_;
};

class DialogLayer {
 public:
  // In the order they were opened, over all routes.
  std::vector<DialogBarrier*> barriers;

  // Open order is kept, so the last entry is the newest dialog of that route.
  std::vector<DialogBarrier*> ownedBy(Navigator::RouteId route) const {
    std::vector<DialogBarrier*> out;
    for (DialogBarrier* b : barriers) {
      if (b->owner() == route) out.push_back(b);
    }
    return out;
  }
};

// ---------------------------------------------------------------------------------------------

Screen::Screen(Navigator& navigator, QWidget* parent) : QWidget(parent), navigator_(&navigator) {}

namespace {
Navigator::RouteId nextRouteId() {
  // Ids start at 1, leaving 0 to mean no route; topRouteId returns 0 for an empty stack, and a
  // dialog opened then is owned by route 0.
  static Navigator::RouteId next = 0;
  return ++next;
}
}  // namespace

Navigator::Navigator(Scheduler& scheduler, ControllerRegistry& registry, QWidget* parent)
    : QWidget(parent),
      scheduler_(scheduler),
      registry_(registry),
      notices_(new NoticeCenter(scheduler, this)),
      dialogs_(new DialogLayer),
      closeApp_([]() { QCoreApplication::quit(); }) {
  setObjectName(QStringLiteral("navigator"));
}

Navigator::~Navigator() {
  // This is emitted first so that WindowGuard lets go before any child widget is deleted.
  emit tearingDown();
  // Widgets whose deleteLater has not run yet are deleted now; entries already deleted are null.
  for (const QPointer<QWidget>& w : retired_) delete w.data();
  retired_.clear();
  for (DialogBarrier* b : dialogs_->barriers) delete b;
  dialogs_->barriers.clear();
  delete dialogs_;
  // Newest route first, so a screen never outlives what it was pushed from.
  while (!routes_.empty()) {
    Route r = routes_.back();
    routes_.pop_back();
    delete r.screen.data();
    registry_.removeRoute(r.id);
  }
}

Navigator* Navigator::of(const QWidget* widget) {
  for (const QWidget* w = widget; w; w = w->parentWidget()) {
    if (auto* n = qobject_cast<const Navigator*>(w)) return const_cast<Navigator*>(n);
  }
  return nullptr;
}

Screen* Navigator::createRoute(std::type_index type, const Factory& make) {
  const RouteId id = nextRouteId();
  Screen* screen = nullptr;
  {
    // The scope covers only the factory call, so it ends before the screen is parented and shown.
    RouteCreationScope scope(registry_, id);
    screen = make(*this);
  }
  screen->setParent(this);
  routes_.push_back(Route{id, type, screen});
  showTop();
  emit stackChanged();
  return screen;
}

void Navigator::removeRoute(Route route) {
  // The route's dialogs close first, including ones hidden while the route was covered.
  for (DialogBarrier* b : dialogs_->ownedBy(route.id)) closeDialog(b->dialog());
  if (Screen* s = route.screen.data()) {
    // Nested screens, such as a sign-in screen embedded in a home page, are disposed before their
    // outer screen.
    for (Screen* inner : s->findChildren<Screen*>()) inner->dispose();
    s->dispose();
    s->hide();
    // The screen may be running the very handler that removed it: delete it from the loop,
    // but cut it off from its controllers now.
    s->setParent(nullptr);
    retire(s);
  }
  // The registry hears of the removal only after the screen has been disposed and detached.
  registry_.removeRoute(route.id);
}

void Navigator::retire(QWidget* widget) {
  // Entries that are already deleted are pruned; the QPointer lets the destructor delete any
  // widget still waiting for the event loop.
  std::erase_if(retired_, [](const QPointer<QWidget>& w) { return w.isNull(); });
  retired_.emplace_back(widget);
  widget->deleteLater();
}

void Navigator::showTop() {
  // Every route except the last one is hidden, and the top screen is resized to the navigator.
  for (std::size_t i = 0; i < routes_.size(); ++i) {
    Screen* s = routes_[i].screen.data();
    if (!s) continue;
    if (i + 1 == routes_.size()) {
      s->setGeometry(rect());
      s->show();
      s->raise();
    } else {
      s->hide();
    }
  }
  // Only the top route's dialogs are visible; those of covered routes wait beneath.
  const RouteId current = topRouteId();
  for (DialogBarrier* b : dialogs_->barriers) {
    if (b->owner() == current) {
      b->place();
      b->show();
    } else {
      b->hide();
    }
  }
  // The notice is raised again above the screen and dialogs that were just raised.
  if (notices_->showing()) notices_->raise();
}

Navigator::RouteId Navigator::topRouteId() const {
  return routes_.empty() ? 0 : routes_.back().id;
}

Screen* Navigator::pushRoute(std::type_index type, const Factory& make) {
  // A second push of the type already on top returns nullptr and creates nothing; the same type
  // deeper in the stack is allowed.
  if (!routes_.empty() && routes_.back().type == type) return nullptr;
  return createRoute(type, make);
}

Screen* Navigator::replaceRoute(std::type_index type, const Factory& make) {
  // Unlike pop, this does not call onBecameTop on anything, because the new route goes straight on
  // top.
  if (!routes_.empty()) {
    Route old = routes_.back();
    routes_.pop_back();
    removeRoute(old);
  }
  return createRoute(type, make);
}

Screen* Navigator::replaceAllRoutes(std::type_index type, const Factory& make) {
  closeAllDialogs();
  // Old routes (and the controllers they own) go first: the new screen then registers its
  // own fresh controllers instead of holding ones that are about to be removed.
  while (!routes_.empty()) {
    Route old = routes_.back();
    routes_.pop_back();
    removeRoute(old);
  }
  return createRoute(type, make);
}

void Navigator::pop() {
  // The last route is never popped.
  if (routes_.size() <= 1) return;
  Route old = routes_.back();
  routes_.pop_back();
  removeRoute(old);
  showTop();
  // The newly exposed screen is told only after it has been shown.
  if (Screen* s = top()) s->onBecameTop();
  emit stackChanged();
}

bool Navigator::back() {
  if (notices_->showing()) {
    notices_->closeCurrent();
    return true;
  }
  if (topDialog() != nullptr) {
    closeTopDialog();
    return true;
  }
  Screen* s = top();
  // onWillPop runs even for the only route; a refusal or a single route returns false.
  if (!s || !s->onWillPop()) return false;
  if (routes_.size() <= 1) return false;
  pop();
  return true;
}

bool Navigator::backWithOverlaysClosed() {
  while (topDialog() != nullptr) closeTopDialog();
  closeAllNotices();
  return back();
}

Screen* Navigator::top() const {
  return routes_.empty() ? nullptr : routes_.back().screen.data();
}

Screen* Navigator::screenAt(int index) const {
  if (index < 0 || index >= depth()) return nullptr;
  // Index 0 is the bottom route.
  return routes_[static_cast<std::size_t>(index)].screen.data();
}

bool Navigator::hasRouteBelow(const QWidget* widget) const {
  for (std::size_t i = 0; i < routes_.size(); ++i) {
    const Screen* s = routes_[i].screen.data();
    // The walk goes from the widget up its parents; a widget in the second route gives i = 1 and
    // returns true, and a widget in no route returns false.
    for (const QWidget* w = widget; w; w = w->parentWidget()) {
      if (w == s) return i > 0;
    }
  }
  return false;
}

void Navigator::showNotice(const QString& title, const QString& text, int seconds) {
  notices_->enqueue(title, text, seconds);
}
void Navigator::closeAllNotices() {
  notices_->closeAll();
}
bool Navigator::isNoticeShowing() const {
  return notices_->showing();
}
QString Navigator::currentNoticeTitle() const {
  return notices_->title();
}
QString Navigator::currentNoticeText() const {
  return notices_->text();
}
int Navigator::queuedNoticeCount() const {
  return notices_->queued();
}

void Navigator::showDialog(QWidget* dialog, bool dismissible) {
  // The dialog is owned by the route that is on top now.
  auto* barrier = new DialogBarrier(dialog, dismissible, topRouteId(), this);
  dialogs_->barriers.push_back(barrier);
  barrier->place();
  barrier->show();
  if (notices_->showing()) notices_->raise();
}

void Navigator::closeDialog(QWidget* dialog) {
  auto& v = dialogs_->barriers;
  // A dialog that is not open is ignored. A closed barrier is detached and its deletion deferred,
  // which also takes the dialog.
  for (auto it = v.begin(); it != v.end(); ++it) {
    if ((*it)->dialog() == dialog) {
      DialogBarrier* b = *it;
      v.erase(it);
      b->hide();
      b->setParent(nullptr);
      retire(b);
      return;
    }
  }
}

void Navigator::closeTopDialog() {
  if (QWidget* d = topDialog()) closeDialog(d);
}

void Navigator::closeAllDialogs() {
  while (!dialogs_->barriers.empty()) closeDialog(dialogs_->barriers.back()->dialog());
}

bool Navigator::isDialogOpen(const QWidget* dialog) const {
  for (const DialogBarrier* b : dialogs_->barriers) {
    if (b->dialog() == dialog) return true;
  }
  return false;
}

int Navigator::dialogCount() const {
  return static_cast<int>(dialogs_->barriers.size());
}

QWidget* Navigator::topDialog() const {
  // Dialogs of covered routes do not count here.
  const std::vector<DialogBarrier*> mine = dialogs_->ownedBy(topRouteId());
  return mine.empty() ? nullptr : mine.back()->dialog();
}

void Navigator::addPostFrameCallback(std::function<void()> fn) {
  // Queued with this navigator as context, fn runs on a later event-loop turn and is dropped if
  // the navigator is gone by then.
  QMetaObject::invokeMethod(this, std::move(fn), Qt::QueuedConnection);
}

void Navigator::requestCloseApp() {
  // The flag is set before quitting so the window close that quitting triggers passes
  // allowWindowClose.
  appCloseRequested_ = true;
  if (closeApp_) closeApp_();
}

bool Navigator::allowWindowClose() {
  // Quitting closes every window first; a confirmed close must not be asked again.
  if (appCloseRequested_) return true;
  Screen* s = top();
  return !s || s->onWillPop();
}

void Navigator::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  if (Screen* s = top()) s->setGeometry(rect());
  for (DialogBarrier* b : dialogs_->barriers) {
    // Hidden barriers are skipped; showTop places them again when their route is back on top.
    if (b->isVisible()) b->place();
  }
  notices_->place();
}
