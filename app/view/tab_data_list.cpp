/*
 * Shows the saved recordings as a scrolling list and opens the dialogs behind each row's buttons.
 * Each row holds the titles, a timestamp, the duration, an upload button and a menu button.
 * SavedDataList takes a DataListViewModel and a new ExpInfoViewModel from the navigator's
 * registry, and rebuilds all rows in dataList whenever either model emits changed. Rows, menu
 * actions and dialogs refer to a recording by id and look up its current index with indexOfId at
 * click time, because the list may be rebuilt in between. Uploads run in runUpload, which awaits
 * uploadRecording and turns the outcome into an error dialog. DataListScreen only hosts one
 * SavedDataList.
 */
#include "view/tab_data_list.h"

#include "view/recording_actions.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QRegularExpression>
#include <QScrollArea>
#include <QToolButton>
#include <QVBoxLayout>

#include <cmath>

#include "core/diag.h"
#include "style.h"
#include "utils.h"
#include "view/widgets/app_button.h"
#include "view/widgets/dialogs.h"
#include "view/widgets/icons.h"
#include "view/widgets/page.h"
#include "view/widgets/spinner.h"
#include "view/widgets/text.h"
#include "viewModel/exp_info_viewmodel.h"
#include "viewModel/tab_data_list_viewmodel.h"
#include "viewModel/user_viewmodel.h"

namespace {

// The text colour shared by row values, detail values and dialog text.
const QColor kValueColor(0x33, 0x33, 0x33);

// The "저장된 데이터" header: 60 high, a thin grey line along its bottom.
class ListHeader : public QWidget {
 public:
  ListHeader() {
    setFixedHeight(60);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(15, 0, 15, 0);
    row->addWidget(makeLabel(QStringLiteral("저장된 데이터"), 18, 600));
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.fillRect(rect(), Qt::white);
    p.setPen(QPen(QColor(0xBB, 0xBB, 0xBB), 0.5));
    // A 0.5-wide line centred half a pixel above the bottom edge stays inside the widget instead
    // of being clipped.
    p.drawLine(QPointF(0, height() - 0.5), QPointF(width(), height() - 0.5));
  }
};

// A 1-pixel grey rule; dataList puts one between neighbouring rows.
QFrame* dividerLine() {
  auto* line = new QFrame;
  line->setFixedHeight(1);
  line->setStyleSheet(QStringLiteral("background: #e0e0e0; border: none;"));
  return line;
}

// A label that cuts its text with an ellipsis when the space is too narrow.
class ElidedLabel : public QLabel {
 public:
  // full_ keeps the whole text because resizeEvent replaces the shown text with a cut copy. The
  // "fullText" property exposes that whole text to code outside the class.
  ElidedLabel(const QString& text, int pixelSize, const QColor& color) : full_(text) {
    QFont f = font();
    f.setPixelSize(pixelSize);
    setFont(f);
    QPalette pal = palette();
    pal.setColor(QPalette::WindowText, color);
    setPalette(pal);
    setMinimumWidth(10);
    // The Ignored horizontal policy lets the layout shrink the label below its text width, so long
    // titles are cut instead of widening the row. The minimum width of 10 keeps the label from
    // collapsing to nothing.
    setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    setText(text);
    setProperty("fullText", text);
  }

 protected:
  void resizeEvent(QResizeEvent* e) override {
    QLabel::resizeEvent(e);
    // The text is elided again from full_ on every resize, so text cut at a narrow width comes
    // back when the label grows.
    setText(fontMetrics().elidedText(full_, Qt::ElideRight, width()));
  }

 private:
  QString full_;
};

// Makes a flat 34x34 button with a grey 24-pixel icon. The object name is what uploadButton and
// menuButton search for inside a row.
QToolButton* iconButton(AppIcon icon, const QString& name) {
  auto* b = new QToolButton;
  b->setObjectName(name);
  b->setAutoRaise(true);
  b->setIconSize(QSize(24, 24));
  b->setFixedSize(34, 34);
  b->setCursor(Qt::PointingHandCursor);
  b->setIcon(appIcon(icon, QColor(0x44, 0x44, 0x44), 24));
  b->setStyleSheet(QStringLiteral("QToolButton { border: none; background: transparent; }"));
  return b;
}

QLabel* wrappedText(const QString& text) {
  auto* label = new WordWrapLabel(text);
  label->setAlignment(Qt::AlignLeft);
  QFont f = label->font();
  f.setPixelSize(16);
  label->setFont(f);
  QPalette pal = label->palette();
  pal.setColor(QPalette::WindowText, kValueColor);
  label->setPalette(pal);
  return label;
}

}  // namespace

SavedDataList::SavedDataList(Navigator& nav, Variant variant, QWidget* parent)
    : QWidget(parent), navigator_(&nav), variant_(std::move(variant)) {
  ControllerRegistry& registry = nav.registry();
  // With registerDataList set, a fresh DataListViewModel is always added. Otherwise an existing
  // one is reused, with a fallback described below.
  if (variant_.registerDataList) {
    dataList_ = registry.put(std::make_unique<DataListViewModel>());
  } else {
    dataList_ = registry.find<DataListViewModel>();
    // The main frame registers it; standing alone (tests, screenshots) the tab makes its own.
    if (!dataList_) dataList_ = registry.put(std::make_unique<DataListViewModel>());
  }
  // The experiment model is always new for each list, unlike the data list model.
  expInfo_ = registry.put(std::make_unique<ExpInfoViewModel>());
  userViewModel_ = registry.find<UserViewModel>();
  // currentUserId_ stays empty unless a user view model exists and reports a signed-in user;
  // recordings are then not loaded.
  if (userViewModel_ && userViewModel_->isLoggedin()) currentUserId_ = userViewModel_->userId();
  if (!variant_.registerDataList) {
    diag(QStringLiteral("userIDDDDDDDDDDDDDDDDD :: ") +
         (currentUserId_ ? QString::number(*currentUserId_) : QStringLiteral("null")));
  }

  auto* col = new QVBoxLayout(this);
  col->setContentsMargins(0, 0, 0, 0);
  col->setSpacing(0);
  col->addWidget(new ListHeader);
  listContent_ = new QWidget;
  listBox_ = new QVBoxLayout(listContent_);
  listBox_->setContentsMargins(0, 0, 0, 0);
  listBox_->setSpacing(0);
  col->addWidget(makeScrollPage(listContent_), 1);

  // One menu, parented to the list, is shared by all rows; openRowMenu sets which recording it
  // acts on.
  menu_ = new QMenu(this);
  menu_->setObjectName(QStringLiteral("rowMenu"));
  QAction* details = menu_->addAction(QStringLiteral("상세 정보"));
  QAction* remove = menu_->addAction(QStringLiteral("삭제"));
  // The menu names its recording by id: the rows may be rebuilt while it is open.
  connect(details, &QAction::triggered, this, [this]() {
    if (dataList_) showDetailDialog(dataList_->indexOfId(menuRecordId_));
  });
  connect(remove, &QAction::triggered, this, [this]() {
    if (dataList_) showDeleteDialog(dataList_->indexOfId(menuRecordId_));
  });

  // Both models rebuild the whole list on changed. The connections are made before the first loads
  // start, so the results of those loads trigger a rebuild.
  if (expInfo_) connect(expInfo_, &ExpInfoViewModel::changed, this, [this]() { dataList(); });
  if (dataList_) connect(dataList_, &DataListViewModel::changed, this, [this]() { dataList(); });

  // The returned task is not awaited. It runs up to its first co_await and the constructor carries
  // on; the list fills in when the models emit changed.
  _initializeExpList();
  if (currentUserId_ && dataList_) dataList_->loadDatas(currentUserId_);
  // The first build shows a spinner or an empty list until the models have data.
  dataList();
}

// Fetches the total size first, then the experiment list. The model is checked again after each
// await because it may be destroyed while waiting.
QCoro::Task<> SavedDataList::_initializeExpList() {
  QPointer<ExpInfoViewModel> exp = expInfo_;
  if (!exp) co_return;
  co_await exp->getTotalSize();
  if (!exp) co_return;
  co_await exp->getMyExpList();
}

// Returns the first run of 8 digits, underscore, 6 digits in the name, or an empty string if there
// is none. For example, "a_12345678_123456.b" gives "12345678_123456".
QString SavedDataList::setRegExp(const QString& fileName) {
  static const QRegularExpression stamp(QStringLiteral("(\\d{8}_\\d{6})"));
  const QRegularExpressionMatch m = stamp.match(fileName);
  return m.hasMatch() ? m.captured(1) : QString();
}

void SavedDataList::mousePressEvent(QMouseEvent* event) {
  // A tap outside the controls takes the keyboard focus away.
  if (QWidget* focused = focusWidget()) focused->clearFocus();
  QWidget::mousePressEvent(event);
}

void SavedDataList::dataList() {
  // Rows are hidden at once but deleted only once control returns to the event loop, since a
  // rebuild can be triggered from inside a handler of one of these rows.
  for (QWidget* w : rows_) {
    w->hide();
    w->deleteLater();
  }
  rows_.clear();
  if (progress_) {
    progress_->hide();
    progress_->deleteLater();
    progress_ = nullptr;
  }
  while (listBox_->count() > 0) delete listBox_->takeAt(0);
  if (!dataList_ || !expInfo_) return;

  const int n = static_cast<int>(dataList_->fileDataList().size());
  // A row's upload state is derived from myExpList, so no rows are built while that list is empty.
  // With recordings waiting, a spinner is shown instead.
  if (expInfo_->myExpList().isEmpty()) {
    // Rows wait for the experiment list; with no rows there is nothing to wait for.
    if (n > 0) {
      progress_ = new QWidget;
      auto* box = new QVBoxLayout(progress_);
      box->setContentsMargins(0, 40, 0, 0);
      auto* spinner = new Spinner(36);
      spinner->setObjectName(QStringLiteral("listProgress"));
      box->addWidget(spinner, 0, Qt::AlignHCenter);
      listBox_->addWidget(progress_);
    }
    listBox_->addStretch(1);
    return;
  }
  // A divider goes before every row except the first, so n recordings put 2n-1 widgets in rows_.
  for (int i = 0; i < n; ++i) {
    if (i > 0) {
      QFrame* line = dividerLine();
      rows_ << line;
      listBox_->addWidget(line);
    }
    QWidget* cell = _dataCell(i);
    rows_ << cell;
    listBox_->addWidget(cell);
  }
  listBox_->addStretch(1);
}

int SavedDataList::rowCount() const {
  int n = 0;
  // Only cells carry "rowIndex"; dividers do not. With 3 recordings, rows_ holds 5 widgets and
  // this returns 3.
  for (QWidget* w : rows_) n += w->property("rowIndex").isValid() ? 1 : 0;
  return n;
}

// Searches rows_ for the cell whose "rowIndex" equals i. It returns nullptr for an index out of
// range, or while the spinner is shown in place of rows.
QWidget* SavedDataList::row(int i) const {
  for (QWidget* w : rows_) {
    if (w->property("rowIndex").isValid() && w->property("rowIndex").toInt() == i) return w;
  }
  return nullptr;
}

QToolButton* SavedDataList::uploadButton(int i) const {
  QWidget* r = row(i);
  return r ? r->findChild<QToolButton*>(QStringLiteral("uploadButton")) : nullptr;
}

QToolButton* SavedDataList::menuButton(int i) const {
  QWidget* r = row(i);
  return r ? r->findChild<QToolButton*>(QStringLiteral("menuButton")) : nullptr;
}

bool SavedDataList::isUploadMarkerShown(int i) const {
  QWidget* r = row(i);
  return r && r->findChild<Spinner*>(QStringLiteral("uploadMarker")) != nullptr;
}

bool SavedDataList::isProgressShown() const {
  return progress_ != nullptr;
}

void SavedDataList::_processData(int i) {
  // Recomputes isUploaded from the current experiment list each time a row is built, and stores it
  // on the model's record; i must be a valid index.
  fileData& record = dataList_->fileDataListMutable()[i];
  record.isUploaded = isRecordUploaded(record, expInfo_->myExpList());
}

QWidget* SavedDataList::_dataCell(int i) {
  _processData(i);
  const fileData& record = dataList_->fileDataList()[i];
  // A record without an id gets -1. The click handlers capture this id, not i, and look up the
  // index when clicked.
  const qint64 id = record.id.value_or(-1);

  auto* cell = new QWidget;
  cell->setProperty("rowIndex", i);
  cell->setObjectName(QStringLiteral("dataCell"));
  cell->setFixedHeight(70);
  auto* row = new QHBoxLayout(cell);
  row->setContentsMargins(15, 0, 5, 0);
  row->setSpacing(0);

  auto* names = new QVBoxLayout;
  names->setSpacing(2);
  names->addStretch(1);
  names->addWidget(new ElidedLabel(record.expTitle, 13, QColor(0x55, 0x55, 0x55)));
  names->addWidget(new ElidedLabel(record.subjectId, 18, kValueColor));
  names->addStretch(1);
  row->addLayout(names, 1);

  auto* times = new QVBoxLayout;
  times->setSpacing(2);
  times->addStretch(1);
  // Shows the timestamp taken from the file name; the label is empty if the name has none.
  QLabel* stamp = makeLabel(setRegExp(record.fileName), 13, 400, QColor(0x55, 0x55, 0x55));
  stamp->setObjectName(QStringLiteral("rowStamp"));
  times->addWidget(stamp);
  QLabel* duration = makeLabel(durationToStringWithComma(record.duration), 18, 400, kValueColor);
  duration->setObjectName(QStringLiteral("rowDuration"));
  times->addWidget(duration);
  times->addStretch(1);
  row->addLayout(times);
  row->addSpacing(10);

  // The spinner marker goes only into the row at uploadingIndex; it moves to another row only when
  // the list is rebuilt.
  if (dataList_->uploadingIndex() == i) {
    auto* marker = new Spinner(15);
    marker->setObjectName(QStringLiteral("uploadMarker"));
    row->addWidget(marker);
  }

  const bool uploaded = record.isUploaded.value_or(false);
  QToolButton* upload = iconButton(uploaded ? AppIcon::cloudDone : AppIcon::cloudUpload,
                                   QStringLiteral("uploadButton"));
  upload->setProperty("uploaded", uploaded);
  // An uploaded recording shows the done icon and its button is disabled, so it cannot be uploaded
  // again from the row.
  upload->setEnabled(!uploaded);
  connect(upload, &QToolButton::clicked, this, [this, id]() {
    if (dataList_) showUploadDialog(dataList_->indexOfId(id));
  });
  row->addWidget(upload);

  QToolButton* more = iconButton(AppIcon::moreVert, QStringLiteral("menuButton"));
  connect(more, &QToolButton::clicked, this, [this, id]() {
    if (dataList_) openRowMenu(dataList_->indexOfId(id));
  });
  row->addWidget(more);
  return cell;
}

void SavedDataList::openRowMenu(int i) {
  // A press on any menu button while the menu is open only closes it.
  if (menu_->isVisible()) {
    menu_->hide();
    return;
  }
  QToolButton* button = menuButton(i);
  if (!button) return;
  // Only the id is stored; the menu actions look up its index again when triggered.
  menuRecordId_ = dataList_->fileDataList()[i].id.value_or(-1);
  // Opens the menu just under the button, shifted 40 pixels to the left.
  menu_->popup(button->mapToGlobal(QPoint(-40, button->height())));
}

QWidget* SavedDataList::displayExpInfo(const fileData& r) const {
  auto* box = new QWidget;
  box->setObjectName(QStringLiteral("expInfo"));
  auto* col = new QVBoxLayout(box);
  col->setContentsMargins(0, 0, 0, 0);
  col->setSpacing(0);
  const auto labelText = [col](const QString& caption, const QString& value) {
    col->addWidget(makeLabel(caption, 13, 400, QColor(0x70, 0x70, 0x70)));
    col->addWidget(makeLabel(value, 16, 400, kValueColor));
    col->addSpacing(10);
  };
  labelText(QStringLiteral("실험명"), r.expTitle);
  labelText(QStringLiteral("피험자 식별번호"), r.subjectId);
  labelText(QStringLiteral("성별"), r.gender);
  labelText(QStringLiteral("나이"), r.age);
  // The duration is rounded to whole seconds, halves away from zero; for example, 12.5 shows as
  // "13 초".
  labelText(QStringLiteral("실험시간"),
            QString::number(std::llround(r.duration)) + QStringLiteral(" 초"));
  labelText(QStringLiteral("파일 생성 시간"), r.createdDate);
  return box;
}

QList<QWidget*> SavedDataList::detailActions(const fileData& record, QWidget* dialog) {
  AppButton* ok = dialogButton(QStringLiteral("확인"), true);
  QPointer<Navigator> nav = navigator_;
  connect(ok, &QPushButton::clicked, dialog, [nav, dialog]() {
    if (nav) nav->closeDialog(dialog);
  });
  // The report button comes first and "확인" second, in the order the dialog's action row adds them.
  return {reportButton(*navigator_, record.filePath), ok};
}

void SavedDataList::showDetailDialog(int i) {
  // Rejects a negative or out-of-range index, such as one from a recording that is no longer in
  // the list.
  if (!navigator_ || !dataList_ || i < 0 || i >= dataList_->fileDataList().size()) return;
  // The record is copied, so the dialog stays correct if the list changes while it is open.
  const fileData record = dataList_->fileDataList()[i];
  auto* actionsHolder = new QWidget;
  // The actions holder is passed empty and filled afterwards, because detailActions needs the
  // dialog pointer for its close handler.
  QWidget* dialog = generalDialog(QStringLiteral("데이터 상세 정보"), {displayExpInfo(record)},
                                  {actionsHolder}, 520);
  auto* actionRow = new QHBoxLayout(actionsHolder);
  actionRow->setContentsMargins(0, 0, 0, 0);
  actionRow->setSpacing(5);
  for (QWidget* w : detailActions(record, dialog)) actionRow->addWidget(w);
  navigator_->showDialog(dialog);
}

void SavedDataList::showDeleteDialog(int i) {
  if (!navigator_ || !dataList_ || i < 0 || i >= dataList_->fileDataList().size()) return;
  const fileData record = dataList_->fileDataList()[i];
  AppButton* cancel = dialogButton(QStringLiteral("취소"), false);
  AppButton* ok = dialogButton(QStringLiteral("확인"), true);
  QWidget* dialog =
      generalDialog(QStringLiteral("파일 삭제"), {displayExpInfo(record)}, {cancel, ok}, 520);
  QPointer<Navigator> nav = navigator_;
  connect(cancel, &QPushButton::clicked, dialog, [nav, dialog]() {
    if (nav) nav->closeDialog(dialog);
  });
  // The id is captured so the delete handler acts on this recording even if rows are rebuilt
  // first.
  const qint64 id = record.id.value_or(-1);
  connect(ok, &QPushButton::clicked, dialog, [this, nav, dialog, id]() {
    if (dataList_) dataList_->deleteData(id, currentUserId_);
    if (nav) nav->closeDialog(dialog);
  });
  navigator_->showDialog(dialog);
}

void SavedDataList::showUploadDialog(int i) {
  if (!navigator_ || !dataList_ || i < 0 || i >= dataList_->fileDataList().size()) return;
  const fileData record = dataList_->fileDataList()[i];
  auto* cancel = new AppButton(QStringLiteral("취소"), ButtonKind::raised);
  auto* ok = new AppButton(QStringLiteral("확인"), ButtonKind::filled);
  auto* actions = new QWidget;
  auto* actionRow = new QHBoxLayout(actions);
  actionRow->setContentsMargins(0, 0, 0, 0);
  actionRow->setSpacing(5);
  actionRow->addWidget(cancel, 1);
  actionRow->addWidget(ok, 1);
  actions->setMinimumWidth(300);
  QLabel* text = wrappedText(QStringLiteral("\"") + record.expTitle +
                             QStringLiteral("\" 실험으로 해당 데이터를 업로드 하시겠습니까?"));
  QWidget* dialog = generalDialog(QStringLiteral("데이터 업로드"), {text}, {actions}, 300);
  QPointer<Navigator> nav = navigator_;
  connect(cancel, &QPushButton::clicked, dialog, [nav, dialog]() {
    if (nav) nav->closeDialog(dialog);
  });
  const qint64 id = record.id.value_or(-1);
  connect(ok, &QPushButton::clicked, dialog, [this, nav, dialog, id]() {
    if (!dataList_ || !nav) return;
    // Empty when no upload is running. Three cases follow: another recording is running, this same
    // one is running, or none is.
    const std::optional<qint64> running = dataList_->uploadingId();
    if (running && *running != id) {
      // Another recording is on its way: the confirmation stays beneath the notice.
      showBusyDialog(dialog);
      return;
    }
    nav->closeDialog(dialog);
    // The same recording confirmed again while it uploads is ignored; the marker stays.
    if (!running) runUpload(id);
  });
  navigator_->showDialog(dialog);
}

// confirmation may be null, as it is when runUpload reports a busy outcome without a dialog
// beneath.
void SavedDataList::showBusyDialog(QWidget* confirmation) {
  AppButton* ok = dialogButton(QStringLiteral("확인"), true);
  QWidget* dialog = generalDialog(
      QStringLiteral("업로드 오류"),
      {wrappedText(
          QStringLiteral("현재 다른 업로드가 진행중 입니다.\n현재 업로드 후 시도해 주세요."))},
      {ok}, 300);
  QPointer<Navigator> nav = navigator_;
  // Closes this dialog and the confirmation beneath it, and nothing else: going back here
  // would leave the main frame.
  QPointer<QWidget> beneath = confirmation;
  connect(ok, &QPushButton::clicked, dialog, [nav, dialog, beneath]() {
    if (!nav) return;
    // Also clears any notices, so nothing is left over after the busy message is dismissed.
    nav->closeAllNotices();
    nav->closeDialog(dialog);
    if (beneath) nav->closeDialog(beneath);
  });
  navigator_->showDialog(dialog);
}

void SavedDataList::showUploadError(const QString& title, const QString& text, int height) {
  if (!navigator_) return;
  AppButton* ok = dialogButton(QStringLiteral("확인"), true);
  QWidget* dialog = generalDialog(title, {wrappedText(text)}, {ok}, height);
  QPointer<Navigator> nav = navigator_;
  connect(ok, &QPushButton::clicked, dialog, [nav, dialog]() {
    if (nav) nav->closeDialog(dialog);
  });
  navigator_->showDialog(dialog);
}

void SavedDataList::showStorageDialog() {
  if (!navigator_) return;
  AppButton* ok = dialogButton(QStringLiteral("확인"), true);
  QLabel* first = makeLabel(QStringLiteral("저장소 용량이 부족합니다."), 16, 400, kValueColor);
  QWidget* dialog = generalDialog(
      QStringLiteral("데이터 업로드 오류"),
      {first, wrappedText(QStringLiteral(
                  "저장소 용량을 업그레이드 하시려면 고객센터로 문의해 주시기 바랍니다."))},
      {ok});
  QPointer<Navigator> nav = navigator_;
  connect(ok, &QPushButton::clicked, dialog, [nav, dialog]() {
    if (nav) nav->closeDialog(dialog);
  });
  navigator_->showDialog(dialog);
}

QCoro::Task<> SavedDataList::runUpload(qint64 recordId) {
  QPointer<SavedDataList> self = this;
  QPointer<Navigator> nav = navigator_;
  // Arguments are built before the co_await: GCC 12 mishandles temporaries with destructors
  // inside a co_await expression.
  std::function<void()> onStorageFull = [self]() {
    if (self) self->showStorageDialog();
  };
  QCoro::Task<UploadOutcome> flow =
      uploadRecording(dataList_.data(), expInfo_.data(), userViewModel_.data(), recordId,
                      variant_.reload, variant_.uploadConsoleLine, onStorageFull);
  const UploadOutcome outcome = co_await std::move(flow);
  // The flow outlives a closed screen; its message is then shown by nobody.
  if (!self || !nav) co_return;
  // Outcomes without a case, including success, show nothing here.
  switch (outcome) {
    case UploadOutcome::experimentMissing:
      showUploadError(QStringLiteral("데이터 업로드 오류"),
                      QStringLiteral("해당 실험이 데이터 허브에 존재하지 않습니다."), 300);
      break;
    case UploadOutcome::network:
      showUploadError(QStringLiteral("네트워크 오류"),
                      QStringLiteral("네트워크 연결이 원활하지 않습니다.\n데이터 또는 Wi-Fi "
                                     "연결을 확인해 주세요."),
                      300);
      break;
    case UploadOutcome::busy:
      // Passes nullptr because no confirmation dialog is open beneath this one.
      showBusyDialog(nullptr);
      break;
    default:
      break;
  }
}

DataListScreen::DataListScreen(Navigator& nav, QWidget* parent) : Screen(nav, parent) {
  setObjectName(QStringLiteral("DataListScreen"));
  QVBoxLayout* col = screenColumn(this);
  list_ = new SavedDataList(nav, SavedDataList::Variant{false, UploadReload::whenSignedIn,
                                                        QStringLiteral("is upload processing?")});
  col->addWidget(list_, 1);
}
