// The screen framework: navigation with route-owned controllers, notices, dialogs and the
// shared screen elements.

#include <gtest/gtest.h>

#include <cmath>

#include <QCheckBox>

#include <QLabel>
#include <QPushButton>
#include <QSlider>
#include <QTest>
#include <QToolButton>
#include <QVBoxLayout>
#include <QValueAxis>

#include "algorithm/decimal.h"
#include "core/virtual_scheduler.h"
#include "service/export_settings.h"
#include "style.h"
#include "ui_helpers.h"
#include "view/measure_charts.h"
#include "view/navigator.h"
#include "view/setting_device_screens.h"
#include "view/tab_settings.h"
#include "view/widgets/dialogs.h"
#include "view/widgets/icons.h"
#include "view/widgets/radio_button.h"
#include "view/widgets/senvix_app_bar.h"
#include "viewModel/setting_device_screen_viewmodel.h"

using namespace std::chrono_literals;

namespace {

// A controller that counts live instances and onClose calls in static counters. The fixture resets
// the counters before every test.
struct Probe : Controller {
  static inline int alive = 0;
  static inline int closed = 0;
  Probe() { ++alive; }
  ~Probe() override { --alive; }
  void onClose() override { ++closed; }
};

// A screen that registers a Probe while its route is created.
class ProbeScreen : public Screen {
 public:
  ProbeScreen(Navigator& nav, QString name) : Screen(nav) {
    setObjectName(name);
    // Registered during construction, so the registry ties it to the route being created. Popping
    // or replacing that route closes and destroys it.
    probe = nav.registry().put(std::make_unique<Probe>());
    auto* col = new QVBoxLayout(this);
    // The app bar is kept so tests can check whether it shows a back button.
    bar = new CustomAppBar(name);
    col->addWidget(bar);
  }
  Probe* probe;
  CustomAppBar* bar;
};

class OtherScreen : public Screen {
 public:
  OtherScreen(Navigator& nav, QString name) : Screen(nav) { setObjectName(name); }
  // Returning false makes back refuse to pop this screen.
  bool onWillPop() override { return allowPop; }
  bool allowPop = true;
};

// A second screen type, so push and replace are not rejected for matching the top's type.
class OtherScreenB : public Screen {
 public:
  OtherScreenB(Navigator& nav, QString name) : Screen(nav) { setObjectName(name); }
};

// Like the search screens: its destructor cancels its timer through the navigator's clock.
class TimerScreen : public Screen {
 public:
  explicit TimerScreen(Navigator& nav) : Screen(nav) {
    // An hour-long timer that never fires in these tests. It exists only so the destructor has
    // something to cancel through the navigator.
    timer = nav.scheduler().after(std::chrono::hours(1), [] {});
  }
  // The destructor reaches the navigator and its scheduler. The removal test uses this to prove
  // such screens die while the navigator still exists.
  ~TimerScreen() override { navigator().scheduler().cancel(timer); }
  Scheduler::Handle timer;
};

class Framework : public ::testing::Test {
 protected:
  // Each test gets its own virtual scheduler, controller registry and a shown 400 by 800
  // navigator.
  void SetUp() override {
    Probe::alive = Probe::closed = 0;
    nav = std::make_unique<Navigator>(scheduler, registry);
    nav->resize(400, 800);
    nav->show();
  }
  void TearDown() override {
    // The navigator goes first, then settle runs any deletions still queued.
    nav.reset();
    uitest::settle();
  }
  // Declared before nav, so scheduler and registry are destroyed after it. Members are destroyed
  // in reverse order of declaration.
  VirtualScheduler scheduler;
  ControllerRegistry registry;
  std::unique_ptr<Navigator> nav;
};

TEST_F(Framework, PushIgnoresTopTypeAndRoutesOwnTheirControllers) {
  auto* first = nav->push<OtherScreen>(QStringLiteral("a"));
  ASSERT_NE(first, nullptr);
  // Pushing the top's own type returns null and leaves the stack at depth 1.
  EXPECT_EQ(nav->push<OtherScreen>(QStringLiteral("b")), nullptr);  // same type as the top
  EXPECT_EQ(nav->depth(), 1);

  auto* probeScreen = nav->push<ProbeScreen>(QStringLiteral("p"));
  ASSERT_NE(probeScreen, nullptr);
  EXPECT_EQ(Probe::alive, 1);
  // The registry finds exactly the probe the screen registered.
  EXPECT_EQ(registry.find<Probe>(), probeScreen->probe);
  uitest::settle();
  // The bar shows a back button only after settling, and only because a route lies below.
  EXPECT_TRUE(probeScreen->bar->hasBackButton());

  // Back pops the route and removes the controller registered while it was created.
  EXPECT_TRUE(nav->back());
  EXPECT_EQ(nav->depth(), 1);
  EXPECT_EQ(Probe::closed, 1);
  EXPECT_EQ(registry.find<Probe>(), nullptr);
  EXPECT_FALSE(nav->back());  // the last screen stays
}

TEST_F(Framework, ReplaceAllRemovesOldControllersBeforeTheNewScreenRegisters) {
  nav->push<OtherScreen>(QStringLiteral("a"));
  auto* p1 = nav->push<ProbeScreen>(QStringLiteral("p1"));
  Probe* old = p1->probe;
  // replaceAll clears the whole stack: the old probe is closed and destroyed, and the registry
  // ends up holding only the new screen's probe.
  auto* p2 = nav->replaceAll<ProbeScreen>(QStringLiteral("p2"));
  EXPECT_EQ(nav->depth(), 1);
  EXPECT_EQ(Probe::closed, 1);
  EXPECT_EQ(Probe::alive, 1);
  EXPECT_EQ(registry.find<Probe>(), p2->probe);
  EXPECT_NE(p2->probe, nullptr);
  (void)old;
  uitest::settle();
  // As the only route, the new screen's bar has no back button.
  EXPECT_FALSE(p2->bar->hasBackButton());

  // Replacing the probe screen with another type removes its probe, so no probe remains alive.
  auto* replaced = nav->replace<OtherScreen>(QStringLiteral("c"));
  EXPECT_EQ(nav->top(), replaced);
  EXPECT_EQ(nav->depth(), 1);
  EXPECT_EQ(Probe::alive, 0);
}

TEST_F(Framework, BackClosesNoticeFirstAndRefusingScreenStays) {
  nav->push<ProbeScreen>(QStringLiteral("p"));
  auto* guarded = nav->push<OtherScreen>(QStringLiteral("g"));
  guarded->allowPop = false;
  nav->showNotice(QStringLiteral("t"), QStringLiteral("x"), 3);
  // With a notice showing, the first back only closes the notice and keeps both routes.
  EXPECT_TRUE(nav->back());  // only the notice
  EXPECT_FALSE(nav->isNoticeShowing());
  EXPECT_EQ(nav->depth(), 2);
  // The guarded screen's onWillPop returns false, so back is refused.
  EXPECT_FALSE(nav->back());  // refused
  EXPECT_EQ(nav->depth(), 2);
  guarded->allowPop = true;

  nav->showDialog(new QLabel(QStringLiteral("d")));
  nav->showNotice(QStringLiteral("t"), QStringLiteral("x"), 3);
  // One call closes the dialog and the notice and pops the guarded screen.
  EXPECT_TRUE(nav->backWithOverlaysClosed());
  EXPECT_EQ(nav->dialogCount(), 0);
  EXPECT_FALSE(nav->isNoticeShowing());
  EXPECT_EQ(nav->depth(), 1);
}

// A dialog belongs to the route that opened it: a screen pushed from the dialog covers it,
// back pops that screen first and shows the dialog again, and a popped route takes its
// dialogs along.
TEST_F(Framework, DialogsBelongToTheRouteThatOpenedThem) {
  nav->push<OtherScreen>(QStringLiteral("base"));
  nav->push<ProbeScreen>(QStringLiteral("select"));
  auto* list = new QLabel(QStringLiteral("list"));
  nav->showDialog(list);
  // The screen is pushed while the list dialog is open on the route below it.
  auto* info = nav->push<OtherScreen>(QStringLiteral("info"));
  uitest::settle();
  ASSERT_NE(info, nullptr);
  EXPECT_EQ(nav->depth(), 3);
  EXPECT_EQ(nav->dialogCount(), 1);
  // The dialog still counts but is not the top dialog, because the new screen covers it.
  EXPECT_EQ(nav->topDialog(), nullptr);  // covered by the new screen
  EXPECT_FALSE(uitest::isShown(list));
  EXPECT_TRUE(uitest::isShown(info));

  // A dialog of the covering screen sits above it and closes first.
  auto* time = new QLabel(QStringLiteral("time"));
  nav->showDialog(time);
  EXPECT_EQ(nav->topDialog(), time);
  // Back first closes the covering screen's own dialog, leaving depth 3.
  EXPECT_TRUE(nav->back());
  EXPECT_EQ(nav->depth(), 3);
  EXPECT_EQ(nav->topDialog(), nullptr);

  EXPECT_TRUE(nav->back());  // pops the covering screen, the list dialog shows again
  uitest::settle();
  EXPECT_EQ(nav->depth(), 2);
  EXPECT_EQ(nav->topDialog(), list);
  EXPECT_TRUE(uitest::isShown(list));

  // Saving on the covering screen: back, then back with overlays closed, ends on the base.
  nav->push<OtherScreen>(QStringLiteral("info again"));
  nav->back();
  EXPECT_EQ(nav->topDialog(), list);
  EXPECT_TRUE(nav->backWithOverlaysClosed());
  uitest::settle();
  EXPECT_EQ(nav->depth(), 1);
  EXPECT_EQ(nav->dialogCount(), 0);
  EXPECT_EQ(Probe::alive, 0);

  // Popping or replacing a route closes its dialogs; those of routes below stay.
  nav->showDialog(new QLabel(QStringLiteral("base dialog")));
  nav->push<ProbeScreen>(QStringLiteral("p"));
  nav->showDialog(new QLabel(QStringLiteral("p dialog")));
  EXPECT_EQ(nav->dialogCount(), 2);
  // Replacing the probe route closes its dialog only, so the count goes from 2 to 1. The base
  // dialog stays covered by the new screen.
  nav->replace<OtherScreenB>(QStringLiteral("q"));
  EXPECT_EQ(nav->dialogCount(), 1);
  EXPECT_EQ(nav->topDialog(), nullptr);
  // Popping uncovers the base route, and its dialog becomes the top dialog again.
  nav->pop();
  ASSERT_NE(nav->topDialog(), nullptr);
  EXPECT_EQ(qobject_cast<QLabel*>(nav->topDialog())->text(), QStringLiteral("base dialog"));
}

// Removed screens and closed dialogs are deleted from the event loop. A navigator that goes
// before that happens takes them along: their destructors still reach the navigator.
TEST_F(Framework, NothingItRemovedOutlivesTheNavigator) {
  nav->push<OtherScreen>(QStringLiteral("a"));
  // QPointer turns null when the widget is deleted, so each pointer tells whether deletion has
  // happened.
  QPointer<QWidget> popped = nav->push<TimerScreen>();
  auto* dialog = new QLabel(QStringLiteral("d"));
  QPointer<QWidget> closed = dialog;
  nav->showDialog(dialog);
  // Closing and popping only schedule deletion, which the event loop has not run yet.
  nav->closeDialog(dialog);
  nav->pop();
  QPointer<QWidget> replaced = nav->push<TimerScreen>();
  nav->replace<OtherScreenB>(QStringLiteral("b"));
  ASSERT_FALSE(popped.isNull());  // still waiting for the event loop

  // Destroying the navigator without running the event loop must still delete all three. The
  // TimerScreen destructors reach its scheduler during that.
  nav.reset();
  EXPECT_TRUE(popped.isNull());
  EXPECT_TRUE(replaced.isNull());
  EXPECT_TRUE(closed.isNull());
}

TEST_F(Framework, NoticesQueueRunForTheirTimeAndCloseAll) {
  nav->push<OtherScreen>(QStringLiteral("a"));
  nav->showNotice(QStringLiteral("첫째"), QStringLiteral("하나"), 3);
  nav->showNotice(QStringLiteral("둘째"), QStringLiteral("둘"), 5);
  EXPECT_EQ(nav->currentNoticeTitle(), QStringLiteral("첫째"));
  EXPECT_EQ(nav->queuedNoticeCount(), 1);
  // The first notice runs exactly 3000 ms. At 2999 it is still shown and at 3000 the queued one
  // takes over.
  scheduler.advance(2999ms);
  EXPECT_EQ(nav->currentNoticeTitle(), QStringLiteral("첫째"));
  scheduler.advance(1ms);
  EXPECT_EQ(nav->currentNoticeTitle(), QStringLiteral("둘째"));
  // The second notice gets its full 5000 ms counted from when it appeared.
  scheduler.advance(4999ms);
  EXPECT_TRUE(nav->isNoticeShowing());
  scheduler.advance(1ms);
  EXPECT_FALSE(nav->isNoticeShowing());

  nav->showNotice(QStringLiteral("a"), {}, 3);
  nav->showNotice(QStringLiteral("b"), {}, 3);
  nav->closeAllNotices();
  EXPECT_FALSE(nav->isNoticeShowing());
  EXPECT_EQ(nav->queuedNoticeCount(), 0);
  // Ten seconds later nothing has come back from the cleared queue.
  scheduler.advance(10s);
  EXPECT_FALSE(nav->isNoticeShowing());
}

TEST_F(Framework, DialogClosesOnTapOutsideUnlessNotDismissible) {
  nav->push<OtherScreen>(QStringLiteral("a"));
  // A dialog with a title, one content label and no buttons.
  QWidget* d = generalDialog(QStringLiteral("제목"), {new QLabel(QStringLiteral("내용"))}, {});
  nav->showDialog(d);
  uitest::settle();
  ASSERT_EQ(nav->dialogCount(), 1);
  EXPECT_LE(d->height(), 500);
  // The dialog stays within 500 pixels of height and 30 pixels narrower than the 400-pixel
  // navigator.
  EXPECT_LE(d->width(), 400 - 30);
  // The dialog's parent is the barrier covering the screen. Clicks on it outside the dialog
  // dismiss it.
  QWidget* barrier = d->parentWidget();
  // geometry() is in the parent's coordinates, so its center is a point inside the dialog as seen
  // by the barrier.
  QTest::mouseClick(barrier, Qt::LeftButton, {}, d->geometry().center());
  EXPECT_EQ(nav->dialogCount(), 1);  // inside the dialog
  QTest::mouseClick(barrier, Qt::LeftButton, {}, QPoint(3, 3));
  EXPECT_EQ(nav->dialogCount(), 0);

  QWidget* sticky = generalDialog(QStringLiteral("x"), {}, {}, 250);
  // false makes the dialog ignore taps outside it. The fourth argument to generalDialog caps its
  // height, checked below as 250.
  nav->showDialog(sticky, false);
  QTest::mouseClick(sticky->parentWidget(), Qt::LeftButton, {}, QPoint(3, 3));
  EXPECT_EQ(nav->dialogCount(), 1);
  EXPECT_LE(sticky->height(), 250);
}

TEST_F(Framework, PostFrameCallbackRunsAfterTheCurrentEvent) {
  int runs = 0;
  nav->addPostFrameCallback([&]() { ++runs; });
  // The callback does not run during the call. It runs once when the event loop is settled.
  EXPECT_EQ(runs, 0);
  uitest::settle();
  EXPECT_EQ(runs, 1);
}

TEST_F(Framework, SettingsCellsAndVersionDialog) {
  nav->push<OtherScreen>(QStringLiteral("root"));
  // Built directly with the top screen as parent rather than pushed, so the stack stays at depth
  // 1.
  auto* settings = new SettingsScreen(*nav, nav->top());
  settings->resize(400, 700);
  settings->show();
  uitest::settle();
  QStringList withArrow, without;
  // Cells are found by object name and identified by their cellTitle property. Whether a cell has
  // an arrow label splits the titles into two lists.
  for (QWidget* cell : settings->findChildren<QWidget*>(QStringLiteral("settingCell"))) {
    const bool arrow = cell->findChild<QLabel*>(QStringLiteral("settingCellArrow")) != nullptr;
    (arrow ? withArrow : without) << cell->property("cellTitle").toString();
  }
  EXPECT_EQ(withArrow, (QStringList{QStringLiteral("데이터 정보"), QStringLiteral("센서 광량 조절"),
                                    QStringLiteral("개인정보 처리방침")}));
  EXPECT_EQ(without,
            (QStringList{QStringLiteral("EDF+ 파일도 저장"), QStringLiteral("버전 정보")}));

  // The EDF+ switch keeps its state in this computer's settings.
  const bool saved = exportSettings::edfAfterEachRun();
  exportSettings::setEdfAfterEachRun(false);
  for (QWidget* cell : settings->findChildren<QWidget*>(QStringLiteral("settingCell"))) {
    if (cell->property("cellTitle") != QStringLiteral("EDF+ 파일도 저장")) continue;
    auto* box = cell->findChild<QCheckBox*>(QStringLiteral("settingCellSwitch"));
    ASSERT_NE(box, nullptr);
    // Clicking anywhere on the cell toggles the switch and the stored setting. Clicking the box
    // itself toggles it back.
    uitest::click(cell);
    EXPECT_TRUE(box->isChecked());
    EXPECT_TRUE(exportSettings::edfAfterEachRun());
    uitest::click(box);
    EXPECT_FALSE(exportSettings::edfAfterEachRun());
  }
  exportSettings::setEdfAfterEachRun(saved);

  QWidget* version = nullptr;
  for (QWidget* cell : settings->findChildren<QWidget*>(QStringLiteral("settingCell"))) {
    if (cell->property("cellTitle") == QStringLiteral("버전 정보")) version = cell;
  }
  // The version cell opens a dialog rather than a route, so the depth stays 1 after confirming.
  uitest::click(version);
  ASSERT_EQ(nav->dialogCount(), 1);
  EXPECT_NE(uitest::findLabel(nav->topDialog(), QStringLiteral("Senvix v1.0.6")), nullptr);
  uitest::click(uitest::findButton(nav->topDialog(), QStringLiteral("확인")));
  EXPECT_EQ(nav->dialogCount(), 0);
  EXPECT_EQ(nav->depth(), 1);

  for (QWidget* cell : settings->findChildren<QWidget*>(QStringLiteral("settingCell"))) {
    // The privacy-policy cell pushes a terms screen.
    if (cell->property("cellTitle") == QStringLiteral("개인정보 처리방침")) uitest::click(cell);
  }
  ASSERT_EQ(nav->depth(), 2);
  EXPECT_EQ(nav->top()->objectName(), QStringLiteral("TermsSettingScreen"));
}

TEST_F(Framework, SensorLightPageKeepsTheLevelInItsController) {
  nav->push<OtherScreen>(QStringLiteral("root"));
  // The view model is put into the registry before the light page is pushed. It outlives that page
  // and is found again after the page is popped.
  auto* settings = registry.put(std::make_unique<SettingDeviceViewModel>());
  auto* page = nav->push<SensorLightSetting>();
  EXPECT_EQ(page->slider()->value(), 2);  // the highest level by default
  page->slider()->setValue(1);
  // Moving the slider writes the level into the view model as a double.
  EXPECT_EQ(settings->lightLevel(), 1.0);
  nav->back();
  page = nav->push<SensorLightSetting>();
  // A freshly pushed page reads the level back from the view model rather than its own default of
  // 2.
  EXPECT_EQ(page->slider()->value(), 1);
  EXPECT_EQ(registry.find<SettingDeviceViewModel>(), settings);
}

TEST(SharedElements, RadioButtonIsStatelessAndAlwaysReports) {
  QList<int> pressed;
  // Selected from the start, because its value matches the group value it is given.
  SenvixRadioButton b(QStringLiteral("A"), 1, 1, [&](int v) { pressed << v; });
  EXPECT_TRUE(b.isSelected());
  b.show();
  uitest::click(&b);
  // Clicking reports the value even when the button is already selected. The selection changes
  // only through setGroupValue.
  EXPECT_EQ(pressed, QList<int>{1});  // also when already selected
  b.setGroupValue(0);
  EXPECT_FALSE(b.isSelected());
}

TEST(Theme, ResolversChangeOnlyWhenPressed) {
  // Both sets hold hovered. Only the presence of pressed differs, so hover and focus alone must
  // not change any resolved value.
  const ButtonStates idle{ButtonState::hovered, ButtonState::focused};
  const ButtonStates down{ButtonState::pressed, ButtonState::hovered};
  EXPECT_EQ(AppPrimaryFilledButtonColor::resolve(idle), QColor(0x24, 0x30, 0x6B));
  EXPECT_EQ(AppPrimaryFilledButtonColor::resolve(down), QColor(0x12, 0x1B, 0x45));
  EXPECT_EQ(AppWhiteFilledButtonColor::resolve(idle), QColor(Qt::white));
  EXPECT_EQ(AppWhiteFilledButtonColor::resolve(down), QColor(0xD0, 0xD0, 0xD0));
  EXPECT_EQ(AppButtonElevation::resolve(idle), 4.0);
  EXPECT_EQ(AppButtonElevation::resolve(down), 1.0);
}

TEST(Icons, BatteryBars) {
  const struct {
    double percent;
    AppIcon icon;
  } cases[] = {
      {0, AppIcon::batteryAlert}, {20, AppIcon::batteryAlert}, {21, AppIcon::battery2},
      {30, AppIcon::battery2},    {31, AppIcon::battery3},     {50, AppIcon::battery3},
      {60, AppIcon::battery4},    {61, AppIcon::battery5},     {80, AppIcon::battery5},
      {95, AppIcon::battery6},    {96, AppIcon::batteryFull},  {100, AppIcon::batteryFull}};
  for (const auto& c : cases) EXPECT_EQ(batteryIconFor(c.percent), c.icon) << c.percent;
}

TEST(Text, KoreanWrapsAtBlanksOnly) {
  const QString s = QStringLiteral("앱을 종료하시겠습니까?");
  // The kept text differs from the input, yet a label showing it must read back as the original
  // string.
  const QString kept = keepWordsWhole(s);
  EXPECT_NE(kept, s);
  QLabel l(kept);
  EXPECT_EQ(visibleText(&l), s);
}

}  // namespace

namespace {

TEST(Charts, HeartRateAxisFollowsItsRule) {
  // Builds heart-rate points at times 0, 1, 2 and so on with the given values.
  auto points = [](std::initializer_list<double> values) {
    QList<ChartData> list;
    double t = 0;
    for (double v : values) list.append(ChartData{t++, v});
    return list;
  };
  const struct {
    QList<ChartData> data;
    double lo, hi;
  } cases[] = {
      {points({0, 0, 0}), -20, 20},
      {points({60, 80}), 40, 100},
      {points({61.2, 79.9}), 40, 100},
      {points({72.00004, 72.00006}), 50, 95},  // rounded to 4 decimals first: 72.0001
  };
  for (const auto& c : cases) {
    const auto [lo, hi] = heartRateAxisRange(c.data);
    EXPECT_EQ(lo, c.lo);
    EXPECT_EQ(hi, c.hi);
  }
  // The chart uses the same rule: all-zero data gives an axis from -20 to 20.
  HrChart chart;
  chart.setData(points({0, 0}));
  EXPECT_EQ(chart.axisY()->min(), -20);
  EXPECT_EQ(chart.axisY()->max(), 20);
}

TEST(Charts, PpgChartShowsTheNewestPointsRounded) {
  PpgChart chart;
  QList<ChartData> data;
  // One hundred points 0.02 s apart from 10.0: the last is at 10 + 99 × 0.02 = 11.98, giving
  // whole-second labels at 10 and 11.
  for (int i = 0; i < 100; ++i) data.append(ChartData{10.0 + i * 0.02, 0.12345});
  chart.setData(data);
  ASSERT_EQ(chart.points().size(), 100);
  EXPECT_DOUBLE_EQ(chart.points().at(0).y(), 0.1235);  // halves away from zero
  EXPECT_DOUBLE_EQ(chart.timeMin(), 10.0);
  EXPECT_DOUBLE_EQ(chart.timeMax(), 11.98);
  EXPECT_EQ(chart.timeLabels(), (QList<double>{10.0, 11.0}));
  EXPECT_EQ(shortestNumber(11.98), QStringLiteral("11.98"));
  EXPECT_EQ(shortestNumber(0.1235), QStringLiteral("0.1235"));
  // One setData means exactly one redraw.
  EXPECT_EQ(chart.redrawCount(), 1);
}

// 100 points, 50 a second from `t0`; `nanFrom` .. `nanTo` (exclusive) are NaN.
QList<ChartData> wave(double t0, int nanFrom = -1, int nanTo = -1) {
  QList<ChartData> out;
  for (int i = 0; i < 100; ++i) {
    // Times are rounded to 2 decimals so sums such as 10.0 + 3 × 0.02 land on exact values. With
    // the default -1, -1 no index falls in the NaN range.
    const double t = decimal::roundTo(t0 + i * 0.02, 2);
    out.append(ChartData{t, (i >= nanFrom && i < nanTo) ? std::nan("") : std::sin(t * 10) * 0.8});
  }
  return out;
}

// Whether the column of `image` at x holds a pixel of the dark-blue curve inside the plot.
bool curveInColumn(const QImage& image, const LiveChartView& chart, int x) {
  // The pixel rows of the plot's top and bottom come from the axis maximum and minimum.
  const int top = chart.viewportPosition(QPointF(chart.timeMin(), chart.axisY()->max())).y();
  const int bottom = chart.viewportPosition(QPointF(chart.timeMin(), chart.axisY()->min())).y();
  // Rows next to the plot's edges are skipped. A pixel counts as curve when its blue exceeds its
  // red by more than 40 and blue stays below 200.
  for (int y = top + 2; y < bottom - 1; ++y) {
    const QColor c = image.pixelColor(x, y);
    if (c.blue() - c.red() > 40 && c.blue() < 200) return true;
  }
  return false;
}

TEST(Charts, NanLeavesAGapWithThePointsOnBothSidesDrawn) {
  const struct {
    const char* name;
    int nanFrom, nanTo;
    int segments;
  } cases[] = {{"ten NaN values", 40, 50, 2},
               {"a single NaN value", 50, 51, 2},
               {"NaN at the start", 0, 10, 1},
               {"none", -1, -1, 1}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    PpgChart chart;
    chart.resize(400, 250);
    chart.show();
    const QList<ChartData> data = wave(10.0, c.nanFrom, c.nanTo);
    chart.setData(data);
    QCoreApplication::processEvents();
    const auto segments = chart.drawnSegments();
    ASSERT_EQ(segments.size(), c.segments);
    int drawn = 0;
    for (const auto& s : segments) drawn += static_cast<int>(s.size());
    // Every non-NaN point is drawn. For the "none" case, max(0, -1 - -1) is 0, so all 100 are.
    EXPECT_EQ(drawn, 100 - std::max(0, c.nanTo - c.nanFrom));
    const QImage image = chart.grab().toImage();
    // Only cases with a gap after index 0 have two segments and points on both sides.
    if (c.nanFrom > 0) {
      // The last point before the gap and the first after it are both on a drawn line.
      EXPECT_EQ(segments[0].last(), QPointF(data[c.nanFrom - 1].elapsedTime,
                                            decimal::roundTo(data[c.nanFrom - 1].value, 4)));
      EXPECT_EQ(segments[1].first().x(), data[c.nanTo].elapsedTime);
      const int before = chart.viewportPosition(segments[0].last()).x();
      const int after = chart.viewportPosition(segments[1].first()).x();
      EXPECT_TRUE(curveInColumn(image, chart, before - 1));
      EXPECT_TRUE(curveInColumn(image, chart, after + 1));
      // The middle column is checked only when the gap is wider than 6 pixels, so the line's own
      // width cannot reach it.
      if (after - before > 6) {
        EXPECT_FALSE(curveInColumn(image, chart, (before + after) / 2));
      }
    }
    EXPECT_TRUE(
        curveInColumn(image, chart, chart.viewportPosition(segments.last().last()).x() - 2));
  }

  // The motion chart breaks only the axis that has the NaN values.
  MotionChart motion;
  QList<ChartAxisData> imu;
  for (int i = 0; i < 100; ++i) {
    // Only the Y component is NaN, for indices 30 to 39, so only series 1 should split.
    imu.append(ChartAxisData{i * 0.02, 0.5, (i >= 30 && i < 40) ? std::nan("") : 1.0, -0.5});
  }
  motion.setData(imu);
  EXPECT_EQ(motion.drawnSegments(0).size(), 1);
  EXPECT_EQ(motion.drawnSegments(1).size(), 2);
  EXPECT_EQ(motion.drawnSegments(2).size(), 1);
}

TEST(Charts, IdleChartsDrawNoDot) {
  HrChart hr;
  hr.resize(400, 250);
  hr.show();
  // Ten default ChartData values are all zero at time zero. Nothing is drawn and no marker appears
  // around the origin.
  hr.setData(QList<ChartData>(10));  // the screen state's zero points
  QCoreApplication::processEvents();
  EXPECT_TRUE(hr.drawnSegments().isEmpty());
  const QImage image = hr.grab().toImage();
  const QPoint origin = hr.viewportPosition(QPointF(0, 0));
  for (int dx = -4; dx <= 4; ++dx) {
    for (int dy = -4; dy <= 4; ++dy) {
      const QColor c = image.pixelColor(origin + QPoint(dx, dy));
      EXPECT_FALSE(c.red() > 200 && c.green() < 190) << dx << "," << dy;  // no pink
    }
  }
  PpgChart ppg;
  ppg.setData(QList<ChartData>(100));
  EXPECT_TRUE(ppg.drawnSegments().isEmpty());
}

TEST(Charts, TapShowsATooltipThatStaysUntilItsPointScrollsOut) {
  PpgChart chart;
  chart.resize(400, 250);
  chart.show();
  chart.setData(wave(10.0, 60, 70));
  QCoreApplication::processEvents();
  // Point 25 has the time 10.0 + 25 × 0.02 = 10.5.
  const QPointF p = chart.points().at(25);
  QTest::mouseClick(chart.viewport(), Qt::LeftButton, {}, chart.viewportPosition(p));
  QCoreApplication::processEvents();
  EXPECT_TRUE(chart.isTooltipShown());
  EXPECT_EQ(
      chart.tooltipText(),
      QStringLiteral("Time: %1s\nValue: %2").arg(shortestNumber(p.x()), shortestNumber(p.y())));

  // The next frames keep it while the point is in view; a tap outside the plot closes it.
  chart.setData(wave(10.2));
  // A window starting at 10.2 still contains 10.5, so the tooltip stays. One starting at 11.0 no
  // longer does, so the tooltip closes.
  EXPECT_TRUE(chart.isTooltipShown());
  chart.setData(wave(11.0));
  EXPECT_FALSE(chart.isTooltipShown());
  QTest::mouseClick(chart.viewport(), Qt::LeftButton, {},
                    chart.viewportPosition(chart.points().at(50)));
  EXPECT_TRUE(chart.isTooltipShown());
  // (2, 2) lies outside the plot, so the tap closes the tooltip.
  QTest::mouseClick(chart.viewport(), Qt::LeftButton, {}, QPoint(2, 2));
  EXPECT_FALSE(chart.isTooltipShown());

  // The motion chart names all three axes; a NaN component reads "NaN".
  MotionChart motion;
  motion.resize(400, 300);
  motion.show();
  QList<ChartAxisData> imu;
  for (int i = 0; i < 100; ++i) {
    imu.append(ChartAxisData{i * 0.02, 0.123456, i == 50 ? std::nan("") : 1.0, -2.5});
  }
  motion.setData(imu);
  QCoreApplication::processEvents();
  // Point 50 is at 50 × 0.02 = 1.0 s. Its X value 0.123456 rounds to 0.1235 and its Y value is
  // NaN.
  QTest::mouseClick(motion.viewport(), Qt::LeftButton, {},
                    motion.viewportPosition(motion.points(0).at(50)));
  EXPECT_EQ(motion.tooltipText(),
            QStringLiteral("Time: 1s\nX Value: 0.1235\nY Value: NaN\nZ Value: -2.5"));
}

TEST(Charts, FeedReportsChangeOnlyTheReportedPoints) {
  PpgChart chart;
  const QList<ChartData> before = wave(10.0);
  chart.setData(before);
  const QList<ChartData> after = wave(10.1);  // five points on
  // The data moved on by five points (0.1 / 0.02). Indices 95 to 99 are new and 0 to 4 are gone.
  chart.applyChanges(after, {95, 96, 97, 98, 99}, {0, 1, 2, 3, 4});
  QList<QPointF> expected;
  for (const ChartData& d : after) expected.append({d.elapsedTime, decimal::roundTo(d.value, 4)});
  EXPECT_EQ(chart.points(), expected);
  // A report that does not match the list (it moved by ten) falls back to the whole list.
  const QList<ChartData> jumped = wave(10.3);
  // From 10.1 to 10.3 is ten points, which the five-point report cannot describe. The chart
  // rebuilds from the whole list, so it starts at 10.3.
  chart.applyChanges(jumped, {95, 96, 97, 98, 99}, {0, 1, 2, 3, 4});
  EXPECT_EQ(chart.points().first().x(), 10.3);
  EXPECT_EQ(chart.points().size(), 100);
}

TEST(Charts, PpgRangeShrinksOnlyAfterTwoSecondsOnTheGivenClock) {
  PpgChart chart;
  std::int64_t now = 0;
  // The chart reads the injected clock instead of real time, so the test controls when the delay
  // has passed.
  chart.setClock([&now]() { return now; });
  auto scaled = [](double t0, double gain) {
    QList<ChartData> data = wave(t0);
    for (ChartData& d : data) d.value *= gain;
    return data;
  };
  chart.setData(scaled(0, 1.0));
  const double fullTop = chart.axisY()->max();
  // Tripling the amplitude raises the top immediately, at clock 0.
  chart.setData(scaled(0.1, 3.0));  // grows at once
  EXPECT_GT(chart.axisY()->max(), fullTop);
  const double grownTop = chart.axisY()->max();
  // The data time runs far ahead of the clock here: only the clock decides.
  for (now = 100; now < 2100; now += 500) {
    chart.setData(scaled(now, 1.0));
    EXPECT_EQ(chart.axisY()->max(), grownTop) << now;
  }
  now = 2100;
  chart.setData(scaled(50, 1.0));
  // At 2100 the delay has passed and the top drops back to the one-times value.
  EXPECT_EQ(chart.axisY()->max(), fullTop);
}

TEST(Charts, MotionAxisStaysReadableForSmallValues) {
  MotionChart chart;
  chart.resize(400, 300);
  chart.show();
  QList<ChartAxisData> gyro;
  // All three axes hold constant values inside -1 to 1.
  for (int i = 0; i < 100; ++i) gyro.append(ChartAxisData{i * 0.02, 0.8, -0.6, 0.2});
  chart.setData(gyro);
  QCoreApplication::processEvents();
  EXPECT_DOUBLE_EQ(chart.axisY()->tickInterval(), 1.0);  // -1, 0, 1 rather than one "0"
}

}  // namespace
