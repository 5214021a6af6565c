/*
 * Builds the experiment-information editor and the screen that edits a loaded experiment. The
 * constructor lays out the title field, three event-type radio buttons and an event area, and
 * connects view-model signals so that a type change or a change of the preset or name lists
 * rebuilds that area through buildEventSet. buildEventSet dispatches on eventType 0, 1 or 2 to a
 * plain explanation, presetRows or manualRows. Preset edits write the whole preset list back to
 * ExpInfoViewModel with editingInPlace_ set, while manual entry texts stay in labelControllers_
 * until generateDataMap copies them into eventNames. SetExpInfoScreen locks the entries present at
 * load, and on save stores the event list and preset times, then goes back two levels.
 */
#include "view/measure_exp_info.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QScrollArea>
#include <QToolButton>
#include <QVBoxLayout>

#include <stdexcept>

#include "style.h"
#include "utils.h"
#include "view/widgets/app_button.h"
#include "view/widgets/dialogs.h"
#include "view/widgets/form_buttons.h"
#include "view/widgets/page.h"
#include "view/widgets/radio_button.h"
#include "view/widgets/senvix_app_bar.h"
#include "view/widgets/swipe_row.h"
#include "view/widgets/text.h"
#include "view/widgets/time_span_picker.h"

namespace {

const QString kNoEvent = QStringLiteral("이벤트 없음");
const QString kSwipeHint =
    QStringLiteral("이벤트 설명을 변경할 수 있으며, 이벤트를 왼쪽으로 밀어서 삭제할 수 있습니다.");
// The add button for presets is shown, and acts, only while fewer presets than this exist.
constexpr int kMaxPresets = 5;
// Compared with the view model's eventNames, not with labelControllers_, so the two lists can
// disagree about whether the limit is reached.
constexpr int kMaxManualEntries = 6;

QLabel* sectionTitle(const QString& text) {
  return makeLabel(text, 16, 700);
}

QLabel* explanation(const QString& text) {
  auto* l = new WordWrapLabel(text);
  l->setFont(AppStyle::appFont(14));
  l->setStyleSheet(QStringLiteral("color: #555555;"));
  return l;
}

// Read-only fields also lose keyboard focus and get a grey style; the placeholder shows the view
// model's default preset text whenever the field is empty.
QLineEdit* textField(const QString& text, bool editable) {
  auto* f = new QLineEdit(text);
  f->setReadOnly(!editable);
  f->setPlaceholderText(ExpInfoViewModel::kDefaultPresetText);
  if (!editable) {
    f->setFocusPolicy(Qt::NoFocus);
    f->setStyleSheet(QStringLiteral("QLineEdit { background: #f2f2f2; color: #555555; }"));
  }
  return f;
}

QToolButton* addButton() {
  auto* b = new QToolButton;
  b->setObjectName(QStringLiteral("addEventButton"));
  b->setText(QStringLiteral("+"));
  b->setToolTip(QStringLiteral("이벤트 추가"));
  b->setCursor(Qt::PointingHandCursor);
  b->setFixedSize(40, 40);
  b->setStyleSheet(QStringLiteral("QToolButton { border: 2px solid %1; border-radius: 20px;"
                                  " color: %1; font-size: 22px; font-weight: 700;"
                                  " background: white; }"
                                  "QToolButton:pressed { background: #e6e8f0; }")
                       .arg(AppStyle::cssColor(AppColors::primary)));
  return b;
}

}  // namespace

ExpInfoEditorScreen::ExpInfoEditorScreen(Navigator& nav, Mode mode, QWidget* parent)
    : Screen(nav, parent),
      mode_(mode),
      expInfoViewModel_(nav.registry().put(std::make_unique<ExpInfoViewModel>())) {
  QVBoxLayout* col = screenColumn(this);
  QList<QWidget*> actions;
  // Only create mode gets a reset action; the subclass finds it again by its object name.
  if (mode_ == Mode::create) {
    auto* reset = new AppButton(QStringLiteral("초기화"), ButtonKind::text);
    reset->setObjectName(QStringLiteral("resetButton"));
    actions << reset;
  }
  col->addWidget(new CustomAppBar(QStringLiteral("실험 정보"), actions));

  auto* content = new QWidget;
  auto* box = new QVBoxLayout(content);
  box->setContentsMargins(20, 18, 20, 18);
  box->setSpacing(10);
  box->addWidget(sectionTitle(QStringLiteral("실험 이름")));
  titleController_ = new QLineEdit;
  titleController_->setObjectName(QStringLiteral("expTitleField"));
  box->addWidget(titleController_);
  box->addSpacing(8);
  box->addWidget(sectionTitle(QStringLiteral("이벤트 기록")));
  auto* types = new QHBoxLayout;
  types->setSpacing(6);
  const QStringList typeLabels{QStringLiteral("사용 안함"), QStringLiteral("사전설정"),
                               QStringLiteral("직접 기록")};
  // Button i carries value i, so the three labels line up with the cases 0, 1 and 2 of
  // buildEventSet and generateDataMap. A click only calls eventTypeSetter; the eventTypeChanged
  // connection below then syncs every button and rebuilds.
  const int current = expInfoViewModel_->eventType();
  for (int i = 0; i < typeLabels.size(); ++i) {
    auto* b = new SenvixRadioButton(typeLabels[i], current, i, [this](int value) {
      if (expInfoViewModel_) expInfoViewModel_->eventTypeSetter(value);
    });
    typeButtons_ << b;
    types->addWidget(b);
  }
  box->addLayout(types);
  eventArea_ = new QWidget;
  eventArea_->setObjectName(QStringLiteral("eventEditorArea"));
  eventBox_ = new QVBoxLayout(eventArea_);
  eventBox_->setContentsMargins(0, 6, 0, 0);
  eventBox_->setSpacing(8);
  box->addWidget(eventArea_);
  box->addStretch(1);
  col->addWidget(makeScrollPage(content), 1);

  const FormButtons form = cancelSaveBar();
  cancel_ = form.cancel;
  save_ = form.save;
  col->addWidget(form.bar);
  connect(save_, &QPushButton::clicked, this, [this]() { onSavePressed(); });
  connect(cancel_, &QPushButton::clicked, this, [this]() { onCancelPressed(); });

  ExpInfoViewModel* exp = expInfoViewModel_;
  connect(exp, &ExpInfoViewModel::eventTypeChanged, this, [this]() {
    for (SenvixRadioButton* b : typeButtons_) b->setGroupValue(expInfoViewModel_->eventType());
    buildEventSet();
  });
  // Skipped while editingInPlace_ is set: the change came from a row of this screen, and a rebuild
  // would delete the very field being typed into or the time fields the dialog updates.
  auto rebuild = [this]() {
    if (!editingInPlace_) buildEventSet();
  };
  connect(exp, &ExpInfoViewModel::eventPresetsChanged, this, rebuild);
  connect(exp, &ExpInfoViewModel::eventNamesChanged, this, rebuild);
}

void ExpInfoEditorScreen::mousePressEvent(QMouseEvent* event) {
  // A tap on the background ends typing.
  if (QWidget* f = focusWidget()) f->clearFocus();
  Screen::mousePressEvent(event);
}

// Replaces the manual entry texts and redraws the event area from them.
void ExpInfoEditorScreen::setLabelTexts(const QStringList& texts) {
  labelControllers_ = texts;
  buildEventSet();
}

void ExpInfoEditorScreen::buildEventSet() {
  // deleteLater defers destruction to the event loop, so a row widget whose own signal led to this
  // rebuild is not destroyed while that signal is still running; hiding removes it from view at
  // once.
  while (QLayoutItem* item = eventBox_->takeAt(0)) {
    if (QWidget* w = item->widget()) {
      w->hide();
      w->deleteLater();
    }
    delete item;
  }
  // The old pairs point at widgets going away; presetRows refills the list in row order, so pair i
  // always belongs to preset i.
  timeFields_.clear();
  if (!expInfoViewModel_) return;
  switch (expInfoViewModel_->eventType()) {
    case 0:
      eventBox_->addWidget(explanation(QStringLiteral("이벤트 기록을 사용하지 않습니다.")));
      break;
    case 1:
      eventBox_->addWidget(presetRows());
      break;
    case 2:
      eventBox_->addWidget(manualRows());
      break;
    default:
      break;
  }
}

QWidget* ExpInfoEditorScreen::presetRows() {
  auto* w = new QWidget;
  auto* v = new QVBoxLayout(w);
  v->setContentsMargins(0, 0, 0, 0);
  v->setSpacing(8);
  v->addWidget(explanation(QStringLiteral("이벤트 시점을 미리 정합니다.")));
  v->addWidget(explanation(QStringLiteral("측정 중 해당 시간이 오면 이벤트를 자동 기록합니다.")));
  v->addWidget(explanation(kSwipeHint));
  const QList<EventPreset> presets = expInfoViewModel_->eventPresets();
  for (int i = 0; i < presets.size(); ++i) {
    // In loaded mode the first lockedPresetCount_ presets, those present when the screen opened,
    // keep a read-only description; e.g. with 2 loaded presets and one added, rows 0 and 1 are
    // locked and row 2 is editable.
    const bool locked = mode_ == Mode::loaded && i < lockedPresetCount_;
    auto* rowContent = new QWidget;
    rowContent->setObjectName(QStringLiteral("presetRow"));
    auto* rv = new QVBoxLayout(rowContent);
    rv->setContentsMargins(0, 4, 0, 4);
    rv->setSpacing(6);
    QLineEdit* description = textField(presets[i].value(0), !locked);
    description->setObjectName(QStringLiteral("presetDescription"));
    // The index is captured by value, so the size check guards against a list that has shrunk
    // since the row was built. Element 0 of a preset is its description; the whole list is written
    // back with editingInPlace_ set so this row survives.
    connect(description, &QLineEdit::textEdited, this, [this, i](const QString& text) {
      QList<EventPreset> all = expInfoViewModel_->eventPresets();
      if (i >= all.size()) return;
      all[i][0] = text;
      editingInPlace_ = true;
      expInfoViewModel_->setEventPresets(all);
      editingInPlace_ = false;
    });
    rv->addWidget(description);
    auto* times = new QHBoxLayout;
    times->setSpacing(6);
    // Entry 1 and 2 are the preset elements for start and end, the same indexes openTimeDialog
    // reads and writes; the fields are never typed into, only tapped.
    auto timeField = [this, i](const QString& text, int entry) {
      auto* f = new QLineEdit(text);
      f->setReadOnly(true);
      f->setFocusPolicy(Qt::NoFocus);
      f->setAlignment(Qt::AlignCenter);
      f->setObjectName(entry == 1 ? QStringLiteral("presetStart") : QStringLiteral("presetEnd"));
      onTap(f, [this, i, entry]() { openTimeDialog(i, entry); });
      return f;
    };
    QLineEdit* start = timeField(presets[i].value(1), 1);
    QLineEdit* end = timeField(presets[i].value(2), 2);
    times->addWidget(start, 1);
    times->addWidget(makeLabel(QStringLiteral("부터"), 14));
    times->addWidget(end, 1);
    times->addWidget(makeLabel(QStringLiteral("까지"), 14));
    rv->addLayout(times);
    // Appended before updateTimeFields(i), which looks the pair up by index i and would otherwise
    // find nothing.
    timeFields_.append(qMakePair(start, end));
    updateTimeFields(i);
    v->addWidget(new SwipeRow(rowContent, [this, i]() { deletePreset(i); }));
  }
  if (presets.size() < kMaxPresets) {
    QToolButton* add = addButton();
    // Checked again at click time, since the presets may have changed after this button was built.
    connect(add, &QToolButton::clicked, this, [this]() {
      if (expInfoViewModel_ && expInfoViewModel_->eventPresets().size() < kMaxPresets) {
        expInfoViewModel_->addEventPreset();
      }
    });
    v->addWidget(add, 0, Qt::AlignHCenter);
  }
  return w;
}

QWidget* ExpInfoEditorScreen::manualRows() {
  auto* w = new QWidget;
  auto* v = new QVBoxLayout(w);
  v->setContentsMargins(0, 0, 0, 0);
  v->setSpacing(8);
  v->addWidget(explanation(
      mode_ == Mode::create
          ? QStringLiteral("측정 진행 중 직접 조작으로 이벤트를 기록합니다.\n최대 4개까지 추가 "
                           "가능합니다.")
          : QStringLiteral("측정 진행 중 직접 조작으로 이벤트를 기록합니다.\n최대 5개까지 추가 "
                           "가능합니다.")));
  v->addWidget(explanation(kSwipeHint));
  for (int i = 0; i < labelControllers_.size(); ++i) {
    // Entry 0 is locked in both modes (it becomes key 0 of the event list); loaded mode also locks
    // the first lockedNameCount_ names that existed at load.
    const bool locked = i == 0 || (mode_ == Mode::loaded && i < lockedNameCount_);
    QLineEdit* field = textField(labelControllers_[i], !locked);
    field->setObjectName(QStringLiteral("manualEntry"));
    // Typing only changes labelControllers_; the view model is not touched, so no rebuild runs
    // until generateDataMap or an add or delete writes eventNames.
    connect(field, &QLineEdit::textEdited, this, [this, i](const QString& text) {
      if (i < labelControllers_.size()) labelControllers_[i] = text;
    });
    v->addWidget(new SwipeRow(field, [this, i]() { deleteManualEntry(i); }));
  }
  if (expInfoViewModel_->eventNames().size() < kMaxManualEntries) {
    QToolButton* add = addButton();
    connect(add, &QToolButton::clicked, this, &ExpInfoEditorScreen::addManualEntry);
    v->addWidget(add, 0, Qt::AlignHCenter);
  }
  return w;
}

// Earlier notices are closed first so that only the refusal shows, for `seconds` seconds.
void ExpInfoEditorScreen::refusedDelete(int seconds) {
  navigator().closeAllNotices();
  navigator().showNotice(QStringLiteral("이벤트 삭제 실패"),
                         QStringLiteral("삭제가 허용되지 않습니다."), seconds);
}

void ExpInfoEditorScreen::deletePreset(int index) {
  if (!expInfoViewModel_) return;
  // The lock check comes first, so in loaded mode a locked index gets the 5-second refusal even
  // where it is 0.
  if (mode_ == Mode::loaded && index < lockedPresetCount_) {
    refusedDelete(5);
    return;
  }
  QList<EventPreset> presets = expInfoViewModel_->eventPresets();
  if (index < 0 || index >= presets.size()) return;
  presets.removeAt(index);
  expInfoViewModel_->setEventPresets(presets);
}

void ExpInfoEditorScreen::deleteManualEntry(int index) {
  if (!expInfoViewModel_) return;
  if (mode_ == Mode::loaded && index < lockedNameCount_) {
    refusedDelete(5);
    return;
  }
  // Entry 0 can never be deleted, in either mode.
  if (index == 0) {
    refusedDelete(3);
    return;
  }
  if (index < 0 || index >= labelControllers_.size()) return;
  // labelControllers_ is shortened before setEventNames, so a rebuild through eventNamesChanged
  // already draws from the shorter list. eventNames may hold fewer items than the fields, hence
  // the separate bound.
  labelControllers_.removeAt(index);
  QStringList names = expInfoViewModel_->eventNames();
  if (index < names.size()) names.removeAt(index);
  expInfoViewModel_->setEventNames(names);
}

// Both lists get the default text; the limit is taken from eventNames only.
void ExpInfoEditorScreen::addManualEntry() {
  if (!expInfoViewModel_) return;
  QStringList names = expInfoViewModel_->eventNames();
  if (names.size() >= kMaxManualEntries) return;
  names << ExpInfoViewModel::kDefaultPresetText;
  labelControllers_ << ExpInfoViewModel::kDefaultPresetText;
  expInfoViewModel_->setEventNames(names);
}

// Keys are index strings. Type 0 gives one entry "0". Type 1 gives "0" followed by "1".."n" for
// the preset descriptions, e.g. two presets give keys 0, 1, 2. Type 2 gives "0".."n-1" for the
// manual texts, entry 0 first. Type 2 also writes the field texts into eventNames as a side
// effect, which can trigger a rebuild.
OrderedTextMap ExpInfoEditorScreen::generateDataMap() {
  OrderedTextMap map;
  if (!expInfoViewModel_) return map;
  switch (expInfoViewModel_->eventType()) {
    case 0:
      map.append({QStringLiteral("0"), kNoEvent});
      break;
    case 1: {
      map.append({QStringLiteral("0"), kNoEvent});
      const QList<EventPreset> presets = expInfoViewModel_->eventPresets();
      for (int p = 0; p < presets.size(); ++p) {
        map.append({QString::number(p + 1), presets[p].value(0)});
      }
      break;
    }
    case 2:
      expInfoViewModel_->setEventNames(labelControllers_);
      for (int p = 0; p < labelControllers_.size(); ++p) {
        map.append({QString::number(p), labelControllers_[p]});
      }
      break;
    default:
      break;
  }
  return map;
}

void ExpInfoEditorScreen::openTimeDialog(int index, int entry) {
  if (!expInfoViewModel_ || index >= expInfoViewModel_->eventPresets().size()) return;
  // value(entry) yields an empty string for a missing element, and an unparsable text opens the
  // picker at zero seconds.
  const QString text = expInfoViewModel_->eventPresets()[index].value(entry);
  auto* picker = new TimeSpanPicker(std::chrono::seconds(durationSeconds(text).value_or(0)));
  // Every turn of the picker is written through at once with editingInPlace_ set, so no rebuild
  // runs; the kept field is updated by hand and its colour checked again.
  connect(picker, &TimeSpanPicker::changed, this, [this, index, entry](std::chrono::seconds v) {
    if (!expInfoViewModel_) return;
    QList<EventPreset> all = expInfoViewModel_->eventPresets();
    if (index >= all.size()) return;
    const QString t = durationToString(v);
    all[index][entry] = t;
    editingInPlace_ = true;
    expInfoViewModel_->setEventPresets(all);
    editingInPlace_ = false;
    if (index < timeFields_.size()) {
      (entry == 1 ? timeFields_[index].first : timeFields_[index].second)->setText(t);
      updateTimeFields(index);
    }
  });
  QWidget* dialog = generalDialog(
      entry == 1 ? QStringLiteral("이벤트 시작 시간") : QStringLiteral("이벤트 종료 시간"),
      {picker}, {}, 420);
  navigator().showDialog(dialog);
}

// Start and end are only compared when both parse; e.g. start 300 s and end 120 s turns both
// fields red, while an empty end never does.
void ExpInfoEditorScreen::updateTimeFields(int index) {
  if (index < 0 || index >= timeFields_.size()) return;
  auto [start, end] = timeFields_[index];
  const auto s = durationSeconds(start->text());
  const auto e = durationSeconds(end->text());
  // Nothing is refused, but an interval that can never match is shown in red.
  const bool backwards = s && e && *e < *s;
  const QString css = backwards
                          ? QStringLiteral("QLineEdit { color: #d32f2f; border-color: #d32f2f; }")
                          : QString();
  for (QLineEdit* f : {start, end}) {
    // The state is also kept as a dynamic property on each field, beside the style sheet.
    f->setProperty("endBeforeStart", backwards);
    f->setStyleSheet(css);
  }
}

// ---------------------------------------------------------------------------------------------

SetExpInfoScreen::SetExpInfoScreen(Navigator& nav, QWidget* parent)
    : ExpInfoEditorScreen(nav, Mode::loaded, parent) {
  setObjectName(QStringLiteral("SetExpInfoScreen"));
  ExpInfoViewModel* exp = expInfoViewModel_;
  // The title may only be set when the loaded experiment has none. The counts taken here are
  // snapshots; later adds do not raise them, so added entries stay deletable.
  isTitleEditable_ = exp->selectedExpTitle().isEmpty();
  lockedNameCount_ = static_cast<int>(exp->eventNames().size());
  lockedPresetCount_ = static_cast<int>(exp->eventPresets().size());
  titleController_->setText(exp->selectedExpTitle());
  titleController_->setEnabled(isTitleEditable_);
  // The manual fields start from the stored names.
  setLabelTexts(exp->eventNames());
}

void SetExpInfoScreen::onSavePressed() {
  Navigator& nav = navigator();
  nav.closeAllNotices();
  if (expInfoViewModel_) {
    // generateDataMap runs first since in manual mode it writes the field texts into eventNames
    // before the preset times are remembered.
    expInfoViewModel_->setSelectedEventList(generateDataMap());
    expInfoViewModel_->rememberPresetTimes();
  }
  // This screen, then the list dialog with the selection screen beneath it.
  nav.back();
  nav.backWithOverlaysClosed();
}

void SetExpInfoScreen::onCancelPressed() {
  Navigator& nav = navigator();
  nav.closeAllNotices();
  // Cancel writes nothing back, but preset edits made on this screen were already written to the
  // view model as they happened.
  nav.back();
}
