/*
 * Builds the live measurement tab and keeps it in step with a `MeasureScreenState` that the screen
 * owns. The tab has a signal card (PPG chart, filter toggle, battery, heart-rate chart with a
 * blurred notice overlay, HRV numbers), a motion card (IMU chart and its buttons) and a run card
 * (elapsed time, start/stop button, recording line, event area). An info row of experiment and
 * participant cards is added above them only while a user is signed in. The constructor connects
 * the state's change signals to the `refresh*` methods, then calls each method once so the widgets
 * start in sync. The same card widgets move between a one-column page and a two-column page as the
 * width crosses `kWideFromWidth`, and while the tab has focus the digit keys mark manual events.
 * After `dispose` the state is gone, and every refresh and handler returns early.
 */
#include "view/tab_measure.h"

#include <QApplication>
#include <QGraphicsBlurEffect>
#include <QGraphicsDropShadowEffect>
#include <QGraphicsPixmapItem>
#include <QGraphicsScene>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QScrollArea>
#include <QStackedWidget>
#include <QToolButton>
#include <QVBoxLayout>

#include <cmath>

#include "algorithm/decimal.h"
#include "measurement/measure_screen_state.h"
#include "style.h"
#include "utils.h"
#include "view/link_lost_banner.h"
#include "view/measure_charts.h"
#include "view/measure_exp_select.h"
#include "view/measure_participant_info.h"
#include "view/recording_actions.h"
#include "view/run_recording.h"
#include "view/widgets/app_button.h"
#include "view/widgets/dashboard_card.h"
#include "view/widgets/icons.h"
#include "view/widgets/page.h"
#include "view/widgets/radio_button.h"
#include "view/widgets/text.h"
#include "viewModel/exp_info_viewmodel.h"
#include "viewModel/exp_participant_info_viewmodel.h"
#include "viewModel/user_viewmodel.h"

namespace {

// Shown when a signal is present but the heart rate is not ready yet; the next line is shown when
// there is no signal.
const QString kHrAnalysing = QStringLiteral("Smart-Filtering 기술을 통해\n심박수를 분석 중입니다.");
const QString kHrWear = QStringLiteral("장비를 착용하여\n심박수를 측정해보세요.");

// A 1 px grey horizontal rule that separates sections inside a card.
QWidget* divider() {
  auto* line = new QFrame;
  line->setFixedHeight(1);
  line->setStyleSheet(QStringLiteral("background: #e3e3e3; border: none;"));
  return line;
}

// The heart-rate notice: translucent white over the blurred chart, a dark-blue
// box with text.
class HrNoticeLayer : public QWidget {
 public:
  // The box is not placed by a layout: it is a plain child that `resizeEvent` positions by hand.
  // Only the label inside it uses a layout.
  explicit HrNoticeLayer(QWidget* parent) : QWidget(parent) {
    box_ = new QWidget(this);
    box_->setObjectName(QStringLiteral("hrNoticeBox"));
    box_->setFixedSize(250, 90);
    box_->setAttribute(Qt::WA_StyledBackground);
    box_->setStyleSheet(
        QStringLiteral("QWidget#hrNoticeBox { background: rgba(36, 48, 107, "
                       "179); border-radius: 12px; }"));
    auto* shadow = new QGraphicsDropShadowEffect(box_);
    shadow->setBlurRadius(18);
    shadow->setOffset(0, 4);
    shadow->setColor(QColor(0, 0, 0, 70));
    box_->setGraphicsEffect(shadow);
    auto* l = new QVBoxLayout(box_);
    text_ = new QLabel;
    text_->setAlignment(Qt::AlignCenter);
    text_->setFont(AppStyle::appFont(15, QFont::Bold));
    text_->setStyleSheet(QStringLiteral("color: white; background: transparent;"));
    l->addWidget(text_);
  }
  QLabel* text() const { return text_; }
  // The chart behind, blurred (Gaussian, sigma 5 in both directions).
  void setSnapshot(const QPixmap& chart) {
    // The blur is done once for each new snapshot, not on every paint.
    snapshot_ = blurred(chart, 5.0);
    update();
  }

 protected:
  // Draws the stretched snapshot, then white at alpha 204 of 255 (80%), so the chart only shows
  // faintly through. With a null snapshot, only the white fill is drawn.
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    if (!snapshot_.isNull()) p.drawPixmap(rect(), snapshot_);
    p.fillRect(rect(), QColor(255, 255, 255, 204));
  }
  // For example, a 500×250 layer puts the 250×90 box at (250 − 125 − 12, 125 − 45 − 14) = (113,
  // 66).
  void resizeEvent(QResizeEvent*) override {
    // Left of the centre and slightly above it.
    box_->move(width() / 2 - box_->width() / 2 - 12, height() / 2 - box_->height() / 2 - 14);
  }

 private:
  // Renders the source through a throwaway `QGraphicsScene` with a blur effect into a new image. A
  // null source gives a null pixmap. The scene owns the pixmap item and the item owns the effect,
  // so nothing outlives the call.
  static QPixmap blurred(const QPixmap& source, double sigma) {
    if (source.isNull()) return {};
    QGraphicsScene scene;
    auto* item = scene.addPixmap(source);
    auto* blur = new QGraphicsBlurEffect;
    // With sigma 5 the effect radius is 15.
    blur->setBlurRadius(sigma * 3.0);  // the effect's radius spans about three sigma
    blur->setBlurHints(QGraphicsBlurEffect::QualityHint);
    item->setGraphicsEffect(blur);
    QImage out(source.size(), QImage::Format_ARGB32_Premultiplied);
    // Keeps the source's device pixel ratio, so on high-DPI screens the result has the same
    // logical size as the chart it covers.
    out.setDevicePixelRatio(source.devicePixelRatio());
    // A white base makes the blurred edges fade toward white rather than toward transparency.
    out.fill(Qt::white);
    QPainter painter(&out);
    // The null target rect renders onto the whole image. The source rect is in logical units, so
    // it covers exactly the pixmap item.
    scene.render(&painter, QRectF(), QRectF(QPointF(0, 0), source.deviceIndependentSize()));
    painter.end();
    return QPixmap::fromImage(out);
  }

  QWidget* box_;
  QLabel* text_;
  QPixmap snapshot_;
};

}  // namespace

// `state_` is created in the initializer list because `buildMotionCard` reads `imuButtonLabels`
// from it and `buildRunCard` passes it to the recording line. The build calls also create the
// charts and labels that the connections below use.
MeasureScreen::MeasureScreen(Navigator& nav, QWidget* parent)
    : Screen(nav, parent),
      state_(std::make_unique<MeasureScreenState>(nav.scheduler(), nav.registry())) {
  setObjectName(QStringLiteral("MeasureScreen"));
  // Strong focus lets key presses reach `keyPressEvent`, so digits can mark events.
  setFocusPolicy(Qt::StrongFocus);
  expInfo_ = nav.registry().find<ExpInfoViewModel>();
  user_ = nav.registry().find<UserViewModel>();
  QVBoxLayout* col = screenColumn(this);

  // Starts empty. `refreshInfoRow` adds the info row here, or removes it, as sign-in changes.
  infoHostWidget_ = new QWidget;
  infoHost_ = new QVBoxLayout(infoHostWidget_);
  infoHost_->setContentsMargins(0, 0, 0, 0);
  signalCard_ = buildSignalCard();
  motionCard_ = buildMotionCard();
  runCard_ = buildRunCard();
  // One scrolling column (the phone layout) and, from kWideFromWidth, two columns.
  auto* narrow = new QWidget;
  narrowBox_ = new QVBoxLayout(narrow);
  narrowBox_->setContentsMargins(10, 10, 10, 16);
  narrowBox_->setSpacing(6);
  // The trailing stretch keeps the cards at the top: `applyLayout` inserts them at indices 0–3, in
  // front of it.
  narrowBox_->addStretch(1);
  auto* widePage = new QWidget;
  wideRow_ = new QHBoxLayout(widePage);
  wideRow_->setContentsMargins(10, 10, 10, 10);
  wideRow_->setSpacing(8);
  auto* right = new QWidget;
  wideRight_ = new QVBoxLayout(right);
  wideRight_->setContentsMargins(0, 0, 0, 0);
  wideRight_->setSpacing(6);
  // Same trailing stretch for the right column of the wide page.
  wideRight_->addStretch(1);
  // The right column gets stretch 2 against 3 each for the signal and motion cards, which
  // `applyLayout` inserts before it.
  wideRow_->addWidget(right, 2);
  pages_ = new QStackedWidget;
  // Page 0 is the narrow layout and page 1 the wide one; `applyLayout` selects a page by these
  // indices.
  pages_->addWidget(makeScrollPage(narrow, AppColors::pageBackground));
  pages_->addWidget(makeScrollPage(widePage, AppColors::pageBackground));
  // Above the pages, so it shows whatever part of them is scrolled into view.
  col->addWidget(new LinkLostBanner(state_.get()));
  col->addWidget(pages_, 1);
  // Starts narrow. `resizeEvent` switches to wide only when the width reaches `kWideFromWidth`.
  applyLayout(false);

  MeasureScreenState* s = state_.get();
  // A failed EDF+ export after a run appears as a notice carrying the state's reason text.
  exportEdfAfterEachRun(s, [this](const QString& reason) {
    navigator().showNotice(QStringLiteral("EDF+ 저장 실패"), reason, 5);
  });
  // Only the indices of series added and removed are passed, so the chart can update series by
  // series instead of rebuilding.
  connect(s, &MeasureScreenState::ppgSeriesUpdated, this,
          [this](const QList<int>& added, const QList<int>& removed) {
            ppgChart_->applyChanges(state_->ppgChartData(), added, removed);
          });
  connect(s, &MeasureScreenState::imuSeriesUpdated, this,
          [this](const QList<int>& added, const QList<int>& removed) {
            motionChart_->applyChanges(state_->imuChartData(), added, removed);
          });
  // The string names the chart to repaint; any other value is ignored. A PPG redraw also reapplies
  // the event markers.
  connect(s, &MeasureScreenState::refreshRequested, this, [this](const QString& chart) {
    if (chart == QLatin1String("chart")) {
      ppgChart_->redraw();
      showEventMarkers();
    } else if (chart == QLatin1String("axis_chart")) {
      motionChart_->redraw();
    }
  });
  // While the notice covers the chart, it is refreshed on each data change, so its blurred
  // snapshot follows the chart behind it.
  connect(s, &MeasureScreenState::hrChartDataChanged, this, [this]() {
    hrChart_->follow(state_->hrChartData());
    if (!state_->isHrReady()) refreshHrArea();
  });
  connect(s, &MeasureScreenState::isHrReadyChanged, this, &MeasureScreen::refreshHrArea);
  connect(s, &MeasureScreenState::isSignalPresentChanged, this, &MeasureScreen::refreshHrArea);
  connect(s, &MeasureScreenState::elapsedTextChanged, this,
          [this]() { elapsed_->setText(state_->elapsedText()); });
  connect(s, &MeasureScreenState::batteryPercentChanged, this, &MeasureScreen::refreshBattery);
  connect(s, &MeasureScreenState::isFilterOnChanged, this, [this]() {
    filter_->setIcon(appIcon(state_->isFilterOn() ? AppIcon::filter : AppIcon::filterOff,
                             AppColors::primary, 22));
  });
  connect(s, &MeasureScreenState::isRunActiveChanged, this, &MeasureScreen::refreshRunControl);
  connect(s, &MeasureScreenState::isRunActiveChanged, this, &MeasureScreen::refreshInfoRow);
  connect(s, &MeasureScreenState::isSequenceRunningChanged, this,
          &MeasureScreen::refreshRunControl);
  connect(s, &MeasureScreenState::isControlEnabledChanged, this, &MeasureScreen::refreshRunControl);
  connect(s, &MeasureScreenState::runStopped, this, &MeasureScreen::showRunFiles);
  // The heart-rate number depends on all four values (run active, ready, heart rate, latest HRV),
  // so any one of them changing redraws the numbers.
  for (auto signal :
       {&MeasureScreenState::heartRateChanged, &MeasureScreenState::isHrReadyChanged,
        &MeasureScreenState::isRunActiveChanged, &MeasureScreenState::latestHrvChanged}) {
    connect(s, signal, this, &MeasureScreen::refreshLiveNumbers);
  }
  connect(s, &MeasureScreenState::imuChartTitleChanged, this,
          [this]() { imuTitle_->setText(state_->imuChartTitle()); });
  connect(s, &MeasureScreenState::imuSelectionChanged, this, &MeasureScreen::refreshImuButtons);
  // Keeps every manual-event radio button's group value equal to the selection held in the state.
  connect(s, &MeasureScreenState::selectedRecordEventChanged, this, [this]() {
    for (auto* b : eventArea_->findChildren<RecordRadioButton*>()) {
      b->setGroupValue(state_->selectedRecordEvent());
    }
  });
  // When no `ExpInfoViewModel` is registered, none of these connections exist and the event area
  // stays type 0.
  if (expInfo_) {
    auto rebuildEvents = [this]() { generateEventByType(expInfo_->eventType()); };
    connect(expInfo_, &ExpInfoViewModel::eventTypeChanged, this, rebuildEvents);
    connect(expInfo_, &ExpInfoViewModel::eventNamesChanged, this, rebuildEvents);
    connect(expInfo_, &ExpInfoViewModel::eventPresetsChanged, this, rebuildEvents);
    connect(expInfo_, &ExpInfoViewModel::selectedExpTitleChanged, this,
            &MeasureScreen::refreshInfoRow);
  }
  if (user_) {
    connect(user_, &UserViewModel::userListChanged, this, &MeasureScreen::refreshInfoRow);
  }
  // Looked up here only to connect its signal. `refreshInfoRow` looks it up again each time it
  // runs.
  if (auto* participant = nav.registry().find<ParticipantInfoViewModel>()) {
    connect(participant, &ParticipantInfoViewModel::participantIdChanged, this,
            &MeasureScreen::refreshInfoRow);
  }

  // Both charts read time from the same scheduler, so the PPG and IMU traces share one time base.
  const auto clock = [&scheduler = nav.scheduler()]() { return scheduler.elapsedMs(); };
  ppgChart_->setClock(clock);
  motionChart_->setClock(clock);
  ppgChart_->setData(s->ppgChartData());
  hrChart_->setData(s->hrChartData());
  motionChart_->setData(s->imuChartData());
  elapsed_->setText(s->elapsedText());
  imuTitle_->setText(s->imuChartTitle());
  // Initial pass so the widgets show the current state before any change signal arrives.
  refreshInfoRow();
  refreshHrArea();
  refreshBattery();
  refreshRunControl();
  refreshImuButtons();
  refreshLiveNumbers();
  // Without experiment info the area shows type 0, the "no events" label.
  generateEventByType(expInfo_ ? expInfo_->eventType() : 0);
}

MeasureScreen::~MeasureScreen() {
  // Safe to call twice: `dispose` empties `state_`, so a second call does nothing.
  dispose();
}

void MeasureScreen::dispose() {
  // An idle state's timers and its hold on the controllers end with the screen, before the
  // controllers of the frame are removed; a run still active finishes its stop on its own.
  if (state_) {
    // Disconnecting first means signals from a run that is still finishing after retirement no
    // longer reach this screen. From here on `state_` is null, and every refresh and handler
    // returns early.
    disconnect(state_.get(), nullptr, this, nullptr);
    MeasureScreenState::retire(std::move(state_));
  }
}

// ---------------------------------------------------------------------------------------------
// Layout.

QWidget* MeasureScreen::buildInfoRow() {
  // Built lazily by `refreshInfoRow`. It also sets `expTitle_` and `participantText_` through the
  // `sub` reference of `makeCard`.
  auto* row = new QWidget;
  auto* h = new QHBoxLayout(row);
  h->setContentsMargins(0, 0, 0, 0);
  h->setSpacing(4);

  // `sub` receives the card's subtitle label. `dark` selects white text for the primary-coloured
  // experiment card and dark text for the white participant card.
  auto makeCard = [this](const QString& title, QLabel*& sub, bool dark) {
    auto* content = new QWidget;
    auto* r = new QHBoxLayout(content);
    r->setContentsMargins(16, 8, 8, 8);
    auto* texts = new QVBoxLayout;
    texts->setSpacing(2);
    const QColor fg = dark ? QColor(Qt::white) : QColor(0x22, 0x22, 0x22);
    texts->addStretch(1);
    texts->addWidget(makeLabel(title, 16, 700, fg));
    sub = makeLabel(QString(), 13, 400, dark ? QColor(0xE0, 0xE3, 0xF0) : QColor(0x66, 0x66, 0x66));
    texts->addWidget(sub);
    texts->addStretch(1);
    r->addLayout(texts, 1);
    auto* arrow = new QLabel;
    arrow->setPixmap(iconPixmap(AppIcon::chevronRight, 22, fg));
    r->addWidget(arrow);
    Q_UNUSED(this);
    return content;
  };
  QWidget* expContent = makeCard(QStringLiteral("실험 정보"), expTitle_, true);
  QWidget* pContent = makeCard(QStringLiteral("피험자 정보"), participantText_, false);
  expCard_ = new DashboardCard(expContent, 80, 6, AppColors::primary, {}, true);
  expCard_->setObjectName(QStringLiteral("expCard"));
  participantCard_ = new DashboardCard(pContent, 80, 6, Qt::white, {}, true);
  participantCard_->setObjectName(QStringLiteral("participantCard"));
  // The run's experiment and participant cannot change while it runs.
  expCard_->setOnTap([this]() {
    // Checks `state_` too, since a tap can arrive after `dispose`.
    if (state_ && !state_->isRunActive()) navigator().push<ExperimentInfoSelectScreen>();
  });
  participantCard_->setOnTap([this]() {
    if (state_ && !state_->isRunActive()) navigator().push<SetPInfoScreen>();
  });
  h->addWidget(expCard_, 1);
  h->addWidget(participantCard_, 1);
  return row;
}

QWidget* MeasureScreen::buildSignalCard() {
  auto* content = new QWidget;
  auto* v = new QVBoxLayout(content);
  v->setContentsMargins(12, 12, 12, 12);
  v->setSpacing(6);

  auto* header = new QHBoxLayout;
  header->addWidget(makeLabel(QStringLiteral("PPG (dB)"), 16, 700));
  filter_ = new QToolButton;
  filter_->setObjectName(QStringLiteral("filterButton"));
  filter_->setAutoRaise(true);
  filter_->setIconSize(QSize(22, 22));
  filter_->setCursor(Qt::PointingHandCursor);
  filter_->setToolTip(QStringLiteral("Smart-Filtering"));
  filter_->setIcon(appIcon(AppIcon::filter, AppColors::primary, 22));
  // The click only tells the state. The icon changes later, through `isFilterOnChanged`.
  connect(filter_, &QToolButton::clicked, this, [this]() {
    if (state_) state_->pressFilterButton();
  });
  header->addWidget(filter_);
  header->addStretch(1);
  batteryIcon_ = new QLabel;
  batteryIcon_->setObjectName(QStringLiteral("batteryIcon"));
  // Placeholder until `refreshBattery` runs, which the constructor does right away.
  batteryText_ = makeLabel(QStringLiteral("0%"), 14, 500);
  batteryText_->setObjectName(QStringLiteral("batteryText"));
  header->addWidget(batteryIcon_);
  header->addWidget(batteryText_);
  v->addLayout(header);

  ppgChart_ = new PpgChart;
  ppgChart_->setObjectName(QStringLiteral("ppgChart"));
  v->addWidget(ppgChart_);
  v->addWidget(divider());
  auto* hrTitle = new QHBoxLayout;
  hrTitle->addWidget(makeLabel(QStringLiteral("Heart rate (BPM)"), 16, 700));
  hrTitle->addStretch(1);
  hrNumber_ = makeLabel(QStringLiteral("—"), 30, 700, AppColors::primary);
  hrNumber_->setObjectName(QStringLiteral("heartRateNumber"));
  hrTitle->addWidget(hrNumber_);
  v->addLayout(hrTitle);

  // Fixed height so the chart and the notice share one area. Both sit in grid cell (0,0), and the
  // notice, created later, draws on top.
  auto* hrArea = new QWidget;
  hrArea->setFixedHeight(250);
  hrChart_ = new HrChart(hrArea);
  hrChart_->setObjectName(QStringLiteral("hrChart"));
  auto* layer = new HrNoticeLayer(hrArea);
  hrNotice_ = layer;
  hrNotice_->setObjectName(QStringLiteral("hrNotice"));
  hrNoticeText_ = layer->text();
  hrNoticeText_->setObjectName(QStringLiteral("hrNoticeText"));
  auto* stack = new QGridLayout(hrArea);
  stack->setContentsMargins(0, 0, 0, 0);
  stack->addWidget(hrChart_, 0, 0);
  stack->addWidget(hrNotice_, 0, 0);
  v->addWidget(hrArea);
  // Filled by `refreshLiveNumbers`.
  hrvNumbers_ = makeLabel(QString(), 13, 500, QColor(0x44, 0x44, 0x44));
  hrvNumbers_->setObjectName(QStringLiteral("hrvNumbers"));
  hrvNumbers_->setAlignment(Qt::AlignCenter);
  v->addWidget(hrvNumbers_);

  auto* card = new DashboardCard(content);
  card->setObjectName(QStringLiteral("signalCard"));
  return card;
}

QWidget* MeasureScreen::buildMotionCard() {
  auto* content = new QWidget;
  auto* v = new QVBoxLayout(content);
  v->setContentsMargins(12, 12, 12, 8);
  v->setSpacing(6);
  imuTitle_ = makeLabel(QString(), 16, 700);
  imuTitle_->setObjectName(QStringLiteral("imuTitle"));
  v->addWidget(imuTitle_);
  auto* buttons = new QHBoxLayout;
  // Needs `state_` to exist already; one button is made per label, and its index is what
  // `pressImuButton` receives.
  const QStringList labels = state_->imuButtonLabels();
  for (int i = 0; i < labels.size(); ++i) {
    auto* b = new AppButton(labels[i], ButtonKind::text);
    b->setObjectName(QStringLiteral("imu_") + labels[i]);
    connect(b, &QPushButton::clicked, this, [this, i]() { _onImuButtonPressed(i); });
    // A stretch before each button and one after the last spread the buttons evenly across the
    // card.
    buttons->addStretch(1);
    buttons->addWidget(b);
    imuButtons_ << b;
  }
  buttons->addStretch(1);
  v->addLayout(buttons);
  motionChart_ = new MotionChart;
  motionChart_->setObjectName(QStringLiteral("motionChart"));
  v->addWidget(motionChart_);
  v->addStretch(1);
  auto* card = new DashboardCard(content, 480);
  card->setObjectName(QStringLiteral("motionCard"));
  return card;
}

QWidget* MeasureScreen::buildRunCard() {
  auto* content = new QWidget;
  auto* v = new QVBoxLayout(content);
  v->setContentsMargins(16, 14, 16, 16);
  v->setSpacing(10);
  v->addWidget(makeLabel(QStringLiteral("측정 시작하기"), 16, 700));
  elapsed_ = makeLabel(QStringLiteral("00:00:00"), 35, 600, QColor(0x42, 0x42, 0x42));
  elapsed_->setObjectName(QStringLiteral("elapsedText"));
  elapsed_->setAlignment(Qt::AlignCenter);
  v->addWidget(elapsed_);

  startStop_ = new QPushButton;
  startStop_->setObjectName(QStringLiteral("startStopButton"));
  // A 104 px square with a 52 px border radius in the style sheet draws as a circle.
  startStop_->setFixedSize(104, 104);
  startStop_->setIconSize(QSize(75, 75));
  startStop_->setCursor(Qt::PointingHandCursor);
  startStop_->setStyleSheet(QStringLiteral("QPushButton { background: %1; border: 3px solid white; "
                                           "border-radius: 52px; }"
                                           "QPushButton:pressed { background: %2; }"
                                           "QPushButton:disabled { background: #9AA0BC; }")
                                .arg(AppStyle::cssColor(AppColors::primary),
                                     AppStyle::cssColor(AppColors::primaryPressed)));
  setElevation(startStop_, 8);
  connect(startStop_, &QPushButton::clicked, this, &MeasureScreen::onStartStopPressed);
  v->addWidget(startStop_, 0, Qt::AlignHCenter);
  recording_ = new RecordingStatusLine(state_.get(), navigator());
  v->addWidget(recording_);

  v->addWidget(divider());
  v->addWidget(makeLabel(QStringLiteral("이벤트 기록"), 16, 700));
  // Its content is replaced whole by `generateEventByType` whenever the event settings change.
  eventArea_ = new QWidget;
  eventArea_->setObjectName(QStringLiteral("eventArea"));
  eventBox_ = new QVBoxLayout(eventArea_);
  eventBox_->setContentsMargins(0, 0, 0, 0);
  eventBox_->setSpacing(8);
  v->addWidget(eventArea_);
  auto* card = new DashboardCard(content);
  card->setObjectName(QStringLiteral("runCard"));
  return card;
}

QPushButton* MeasureScreen::imuButton(int index) const {
  // Returns null for an index outside the built buttons.
  return index >= 0 && index < imuButtons_.size() ? imuButtons_[index] : nullptr;
}

// ---------------------------------------------------------------------------------------------
// Event area.

void MeasureScreen::generateEventByType(int eventType) {
  // Clears the previous area. `deleteLater` only deletes on a later pass of the event loop, so the
  // widget is hidden now so it is not seen next to the new one. The layout item taken out is the
  // caller's to delete.
  while (QLayoutItem* item = eventBox_->takeAt(0)) {
    if (QWidget* w = item->widget()) {
      w->hide();
      w->deleteLater();
    }
    delete item;
  }
  QWidget* area = nullptr;
  // 0 shows a "no events" label, 1 the read-only presets, 2 the manual record buttons; any other
  // value gives an empty widget.
  switch (eventType) {
    case 0:
      area = makeLabel(QStringLiteral("이벤트 사용 안함"), 15, 400, QColor(0x66, 0x66, 0x66));
      break;
    case 1:
      area = presetBuilder();
      break;
    case 2:
      area = recordBuilder();
      break;
    default:
      area = new QWidget;
      break;
  }
  eventBox_->addWidget(area);
}

QWidget* MeasureScreen::presetBuilder() {
  auto* w = new QWidget;
  auto* v = new QVBoxLayout(w);
  v->setContentsMargins(0, 0, 0, 0);
  v->setSpacing(6);
  v->addWidget(makeLabel(QStringLiteral("사전 설정"), 15, 600));
  if (!expInfo_) return w;
  for (const EventPreset& preset : expInfo_->eventPresets()) {
    // `value(i)` gives an empty string when a preset has fewer than three entries, so short
    // presets still build a row.
    const QString name = preset.value(0), start = preset.value(1), end = preset.value(2);
    v->addWidget(makeLabel(name, 14, 500));
    auto* row = new QHBoxLayout;
    row->setSpacing(6);
    // An interval that ends before it starts never marks a row: shown in red, as in the editor.
    const auto s = durationSeconds(start), e = durationSeconds(end);
    // Red only when both times parse. If start parses to 10 s and end to 5 s, both fields turn
    // red; if either fails to parse, the row stays normal. The `endBeforeStart` property exposes
    // the same flag on each field.
    const bool backwards = s && e && *e < *s;
    auto field = [backwards](const QString& text) {
      auto* f = new QLineEdit(text);
      f->setReadOnly(true);
      f->setFocusPolicy(Qt::NoFocus);
      f->setAlignment(Qt::AlignCenter);
      f->setMinimumHeight(40);
      f->setProperty("endBeforeStart", backwards);
      f->setStyleSheet(backwards ? QStringLiteral("min-height: 40px; font-size: 14px; color: "
                                                  "#d32f2f; border: 1px solid #d32f2f;")
                                 : QStringLiteral("min-height: 40px; font-size: 14px;"));
      return f;
    };
    row->addWidget(field(start), 1);
    row->addWidget(makeLabel(QStringLiteral("부터"), 14));
    row->addWidget(field(end), 1);
    row->addWidget(makeLabel(QStringLiteral("까지"), 14));
    v->addLayout(row);
  }
  return w;
}

QWidget* MeasureScreen::recordBuilder() {
  auto* w = new QWidget;
  auto* v = new QVBoxLayout(w);
  v->setContentsMargins(0, 0, 0, 0);
  v->setSpacing(8);
  v->addWidget(makeLabel(QStringLiteral("직접 기록"), 15, 600));
  if (!expInfo_ || !state_) return w;
  const QStringList names = expInfo_->eventNames();
  for (int i = 0; i < names.size(); ++i) {
    // Each button carries its index and the current selection; choosing it sends that index to the
    // state.
    auto* b = new RecordRadioButton(names[i], state_->selectedRecordEvent(), i, [this](int value) {
      if (state_) state_->_eventSetter(value);
    });
    v->addWidget(b);
  }
  return w;
}

// ---------------------------------------------------------------------------------------------
// State to screen.

void MeasureScreen::refreshInfoRow() {
  // Signed in here means a non-empty user list. The row is created on sign-in and removed on
  // sign-out. The card pointers are cleared at once, because `deleteLater` leaves the widgets
  // alive for a while.
  if (!state_) return;
  const bool signedIn = user_ && !user_->userList().isEmpty();
  if (signedIn && !infoRow_) {
    infoRow_ = buildInfoRow();
    infoHost_->addWidget(infoRow_);
  } else if (!signedIn && infoRow_) {
    infoRow_->deleteLater();
    infoRow_ = nullptr;
    expCard_ = participantCard_ = nullptr;
  }
  if (!infoRow_) return;
  const bool running = state_->isRunActive();
  const QString title = expInfo_ ? expInfo_->selectedExpTitle() : QString();
  expTitle_->setText(title);
  // An empty subtitle is hidden, so the stretches centre the title alone.
  expTitle_->setVisible(!title.isEmpty());
  auto* participant = navigator().registry().find<ParticipantInfoViewModel>();
  const QString pid = participant ? participant->participantId() : QString();
  participantText_->setText(pid);
  participantText_->setVisible(!pid.isEmpty());
  // During a run both cards are flattened and made unclickable, and the experiment card also turns
  // grey, matching the tap guards in `buildInfoRow`.
  expCard_->setColor(running ? QColor(0xB0, 0xB0, 0xB0) : AppColors::primary);
  expCard_->setElevationAnimated(running ? 1 : 6);
  participantCard_->setElevationAnimated(running ? 1 : 6);
  expCard_->setClickable(!running);
  participantCard_->setClickable(!running);
}

void MeasureScreen::refreshHrArea() {
  if (!state_) return;
  const bool ready = state_->isHrReady();
  hrNotice_->setVisible(!ready);
  // The text depends only on signal presence. The snapshot is taken only when the notice is shown,
  // from the chart widget alone.
  hrNoticeText_->setText(state_->isSignalPresent() ? kHrAnalysing : kHrWear);
  if (!ready) static_cast<HrNoticeLayer*>(hrNotice_)->setSnapshot(hrChart_->grab());
}

void MeasureScreen::refreshBattery() {
  if (!state_) return;
  // No level yet: a dash, not an empty battery that looks like a dead sensor.
  batteryIcon_->setVisible(state_->hasBatteryLevel());
  if (!state_->hasBatteryLevel()) {
    batteryText_->setText(QStringLiteral("—"));
    return;
  }
  const int b = state_->batteryPercent();
  batteryIcon_->setPixmap(iconPixmap(batteryIconFor(b), 22, QColor(0x33, 0x33, 0x33)));
  // Exposes the chosen icon as an int property, so the level can be read without comparing
  // pixmaps.
  batteryIcon_->setProperty("batteryIcon", static_cast<int>(batteryIconFor(b)));
  batteryText_->setText(QString::number(b) + QStringLiteral("%"));
}

void MeasureScreen::refreshRunControl() {
  if (!state_) return;
  const bool running = state_->isRunActive();
  // A stop icon while a run is active, a play icon otherwise. Whether the button is enabled comes
  // separately from `isControlEnabled`.
  startStop_->setIcon(appIcon(running ? AppIcon::stop : AppIcon::play, Qt::white, 75));
  startStop_->setToolTip(running ? QStringLiteral("측정 종료") : QStringLiteral("측정 시작"));
  startStop_->setProperty("running", running);
  startStop_->setEnabled(state_->isControlEnabled());
}

void MeasureScreen::refreshLiveNumbers() {
  if (!state_) return;
  const double hr = state_->heartRate();
  // A number is shown only during a run with a ready, positive heart rate; otherwise a dash.
  const bool showHr = state_->isRunActive() && state_->isHrReady() && hr > 0;
  hrNumber_->setText(showHr ? QString::fromStdString(decimal::formatFixed(hr, 0))
                            : QStringLiteral("—"));
  // RMSSD, SDNN and LF/HF of the newest HRV result, in the HRV file's column order.
  const QList<double> hrv = state_->latestHrvList();
  // A missing index becomes NaN and then a dash. For example, a list of only three values shows
  // RMSSD and SDNN but a dash for LF/HF at index 9.
  auto value = [&hrv](int index, int decimals) {
    const double v = hrv.value(index, std::nan(""));
    return std::isfinite(v) ? QString::fromStdString(decimal::formatFixed(v, decimals))
                            : QStringLiteral("—");
  };
  hrvNumbers_->setText(QStringLiteral("RMSSD %1 ms   SDNN %2 ms   LF/HF %3")
                           .arg(value(2, 1), value(1, 1), value(9, 2)));
}

void MeasureScreen::showRunFiles() {
  if (!state_) return;
  QList<AppButton*> extra;
  // The report button is offered only when the run left a raw file path.
  if (!state_->rawFilePath().isEmpty())
    extra.append(reportButton(navigator(), state_->rawFilePath()));
  // `runFilesDialog` may return null, and then no dialog opens.
  if (QWidget* dialog = runFilesDialog(navigator(), *state_, extra)) navigator().showDialog(dialog);
}

void MeasureScreen::resizeEvent(QResizeEvent* event) {
  Screen::resizeEvent(event);
  // Layout is rebuilt only when the width crosses the threshold, not on every resize.
  const bool wide = width() >= kWideFromWidth;
  if (wide != wide_) applyLayout(wide);
}

void MeasureScreen::applyLayout(bool wide) {
  wide_ = wide;
  // A little less PPG height lets the signal card fit a 720 px high window.
  ppgChart_->setFixedHeight(wide ? 210 : 250);
  if (wide) {
    // Inserting a card into the other page's layout reparents it to that page, which takes it out
    // of its old layout. Each card is therefore only ever on the visible page.
    wideRight_->insertWidget(0, infoHostWidget_);
    wideRight_->insertWidget(1, runCard_);
    wideRow_->insertWidget(0, signalCard_, 3);
    wideRow_->insertWidget(1, motionCard_, 3);
    wideRow_->setAlignment(signalCard_, Qt::AlignTop);
    wideRow_->setAlignment(motionCard_, Qt::AlignTop);
  } else {
    // Indices 0–3 restore the card order in front of the narrow column's trailing stretch.
    int i = 0;
    for (QWidget* w : {infoHostWidget_, signalCard_, motionCard_, runCard_}) {
      narrowBox_->insertWidget(i++, w);
    }
  }
  pages_->setCurrentIndex(wide ? 1 : 0);
}

void MeasureScreen::refreshImuButtons() {
  if (!state_) return;
  const bool on[3] = {state_->isAccChartVisible(), state_->isGyroChartVisible(),
                      state_->isMagChartVisible()};
  // Buttons 0, 1 and 2 stand for acc, gyro and mag. A visible set is underlined and a hidden one
  // greyed; buttons past the third are left unstyled.
  for (int i = 0; i < imuButtons_.size() && i < 3; ++i) {
    imuButtons_[i]->setStyleSheet(
        on[i] ? QStringLiteral("QPushButton { text-decoration: underline; }")
              : QStringLiteral("QPushButton { color: #8a8a8a; }"));
  }
}

void MeasureScreen::onStartStopPressed() {
  if (!state_) return;
  // Only `NeedsInfo` is handled here, with a notice; other outcomes of the press are left to the
  // state.
  if (state_->pressStartStop() == MeasureScreenState::ControlAction::NeedsInfo) {
    navigator().showNotice(QStringLiteral("정보 입력 필요"),
                           QStringLiteral("실험 정보와 피험자 정보를 입력해 주세요"), 5);
  }
}

void MeasureScreen::showEventMarkers() {
  if (!state_) return;
  QList<ChartEventMarker> markers;
  for (const MeasureScreenState::EventMarker& m : state_->eventMarkers()) {
    // Marker times are shifted by `kChartLeadSeconds` onto the chart's time axis.
    markers.append({m.time + MeasureScreenState::kChartLeadSeconds, m.code});
  }
  ppgChart_->setEventMarkers(markers);
}

bool MeasureScreen::markEventByKey(int key) {
  // Keys mark events only when the experiment uses manual events.
  if (!state_ || !expInfo_ || expInfo_->eventType() != kEventTypeManual) return false;
  int n = -1;
  if (key >= Qt::Key_0 && key <= Qt::Key_9) n = key - Qt::Key_0;
  // Keys without an event button do nothing.
  if (n < 0 || n >= expInfo_->eventNames().size()) return false;
  state_->_eventSetter(n);
  return true;
}

void MeasureScreen::keyPressEvent(QKeyEvent* event) {
  // The keypad flag is removed so numpad digits count the same as top-row digits; any other
  // modifier disables marking.
  const Qt::KeyboardModifiers mods = event->modifiers() & ~Qt::KeypadModifier;
  if (mods == Qt::NoModifier && markEventByKey(event->key())) {
    event->accept();
    return;
  }
  // Keys that mark no event go to the base class as usual.
  Screen::keyPressEvent(event);
}

void MeasureScreen::showEvent(QShowEvent* event) {
  Screen::showEvent(event);
  // The digit keys mark events while this tab has the focus.
  if (!isAncestorOf(QApplication::focusWidget())) setFocus(Qt::OtherFocusReason);
}

void MeasureScreen::_onImuButtonPressed(int index) {
  // Forwards the button index to the state; the `imuSelectionChanged` signal then restyles the
  // buttons.
  if (state_) state_->pressImuButton(index);
}
