/*
 * Builds the experiment-choice screen: one tile opens a dialog listing the user's experiments and
 * the other pushes the new-experiment screen. The constructor registers an ExpInfoViewModel in the
 * navigator's registry and starts the list fetch without waiting for it. openExpList copies the
 * view model's current list into shownRows_ and builds one row per entry; each row remembers only
 * its index, and a tap goes to selectRow, which reads shownRows_ again. selectRow refuses rows
 * without an id or title, passes the choice to the view model and then pushes SetExpInfoScreen. An
 * invalid_argument thrown while selecting becomes a notice instead.
 */
#include "view/measure_exp_select.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollArea>
#include <QVBoxLayout>

#include <stdexcept>

#include "style.h"
#include "values.h"
#include "view/measure_exp_info.h"
#include "view/measure_exp_info_new.h"
#include "view/widgets/dialogs.h"
#include "view/widgets/page.h"
#include "view/widgets/senvix_app_bar.h"
#include "view/widgets/text.h"
#include "viewModel/exp_info_viewmodel.h"

namespace {

enum class TileIcon { openFolder, plusBox };

// The pixmap holds twice as many pixels as its logical size and has a device pixel ratio of 2, so
// all drawing uses logical units from 0 to s and still renders sharp. For example, size 52 gives a
// 104×104 buffer and a pen about 3.7 wide.
QPixmap tileIcon(TileIcon icon, int size) {
  QPixmap pm(size * 2, size * 2);
  pm.setDevicePixelRatio(2.0);
  pm.fill(Qt::transparent);
  QPainter p(&pm);
  p.setRenderHint(QPainter::Antialiasing);
  p.setPen(QPen(Qt::white, size / 14.0, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
  p.setBrush(Qt::NoBrush);
  const double s = size;
  if (icon == TileIcon::openFolder) {
    // The back of the folder is an open polyline with its tab, and the front panel is a closed
    // slanted quadrilateral drawn over it.
    QPolygonF back{{s * 0.1, s * 0.8},   {s * 0.1, s * 0.22}, {s * 0.38, s * 0.22},
                   {s * 0.46, s * 0.32}, {s * 0.8, s * 0.32}, {s * 0.8, s * 0.45}};
    p.drawPolyline(back);
    QPolygonF front{
        {s * 0.1, s * 0.8}, {s * 0.25, s * 0.45}, {s * 0.92, s * 0.45}, {s * 0.77, s * 0.8}};
    p.drawPolygon(front);
  } else {
    // The square is inset 0.14·s on every side (0.14 + 0.72 = 0.86), and the cross is centred at
    // 0.5·s with arms reaching 0.18·s.
    p.drawRoundedRect(QRectF(s * 0.14, s * 0.14, s * 0.72, s * 0.72), s * 0.08, s * 0.08);
    p.drawLine(QPointF(s * 0.5, s * 0.32), QPointF(s * 0.5, s * 0.68));
    p.drawLine(QPointF(s * 0.32, s * 0.5), QPointF(s * 0.68, s * 0.5));
  }
  return pm;
}

// A large primary-coloured tile: icon, title and text.
class Tile : public QFrame {
 public:
  // The background rule targets #expTile by object name, so the child labels do not take the
  // primary colour. WA_StyledBackground lets that rule fill this subclass.
  Tile(TileIcon icon, const QString& title, const QString& text, std::function<void()> tap) {
    setFixedHeight(160);
    setObjectName(QStringLiteral("expTile"));
    setAttribute(Qt::WA_StyledBackground);
    setStyleSheet(QStringLiteral("QFrame#expTile { background: %1; border-radius: 10px; }")
                      .arg(AppStyle::cssColor(AppColors::primary)));
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(24, 16, 20, 16);
    row->setSpacing(18);
    auto* pic = new QLabel;
    pic->setPixmap(tileIcon(icon, 52));
    row->addWidget(pic);
    auto* texts = new QVBoxLayout;
    texts->setSpacing(6);
    texts->addStretch(1);
    texts->addWidget(makeLabel(title, 22, 700, Qt::white));
    texts->addWidget(makeLabel(text, 15, 400, QColor(0xE3, 0xE6, 0xF2)));
    texts->addStretch(1);
    row->addLayout(texts, 1);
    onTap(this, std::move(tap));
  }
};

// A title that fades out at the right edge when it is too long.
class FadingTitle : public QWidget {
 public:
  // A horizontal Ignored policy lets the layout make the title narrower than its text instead of
  // widening the row; paintEvent then covers the overflow. The text is also stored as a dynamic
  // "text" property because this widget has no text accessor.
  FadingTitle(const QString& text, const QColor& color) : text_(text), color_(color) {
    setFixedHeight(26);
    setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
    setObjectName(QStringLiteral("expRowTitle"));
    setProperty("text", text);
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    const QFont font = AppStyle::appFont(18, QFont::Medium);
    p.setFont(font);
    p.setPen(color_);
    p.drawText(rect(), Qt::AlignLeft | Qt::AlignVCenter, text_);
    // The fade appears only when the text overflows. It blends to opaque white over the last
    // min(40, width/3) pixels, so a 90 px title fades over 30 px.
    if (QFontMetrics(font).horizontalAdvance(text_) > width()) {
      const int fade = std::min(40, width() / 3);
      QLinearGradient g(width() - fade, 0, width(), 0);
      g.setColorAt(0, QColor(255, 255, 255, 0));
      g.setColorAt(1, QColor(255, 255, 255, 255));
      p.fillRect(QRect(width() - fade, 0, fade, height()), g);
    }
  }

 private:
  QString text_;
  QColor color_;
};

// A list row with tap feedback.
class ExpRow : public QFrame {
 public:
  // Calling setPressed(false) here gives the row its initial white background.
  explicit ExpRow(std::function<void()> tap) : tap_(std::move(tap)) {
    setFixedHeight(100);
    setObjectName(QStringLiteral("expRow"));
    setAttribute(Qt::WA_StyledBackground);
    setCursor(Qt::PointingHandCursor);
    setPressed(false);
  }

 protected:
  void mousePressEvent(QMouseEvent* e) override {
    if (e->button() == Qt::LeftButton) setPressed(true);
  }
  // Release always clears the pressed look, but the tap fires only for a left release inside the
  // row, so dragging off the row cancels it.
  void mouseReleaseEvent(QMouseEvent* e) override {
    setPressed(false);
    if (e->button() == Qt::LeftButton && rect().contains(e->position().toPoint()) && tap_) tap_();
  }

 private:
  void setPressed(bool on) {
    setStyleSheet(on ? QStringLiteral("QFrame#expRow { background: #e9ebf2; }")
                     : QStringLiteral("QFrame#expRow { background: white; }"));
  }
  std::function<void()> tap_;
};

}  // namespace

// The view model goes into the navigator's registry, and only a QPointer is kept here, so the
// pointer reads null once the registry drops it.
ExperimentInfoSelectScreen::ExperimentInfoSelectScreen(Navigator& nav, QWidget* parent)
    : Screen(nav, parent),
      expInfoViewModel_(nav.registry().put(std::make_unique<ExpInfoViewModel>())) {
  setObjectName(QStringLiteral("ExperimentInfoSelectScreen"));
  QVBoxLayout* col = screenColumn(this);
  col->addWidget(new CustomAppBar(QStringLiteral("실험 정보")));
  auto* content = new QWidget;
  auto* box = new QVBoxLayout(content);
  box->setContentsMargins(20, 24, 20, 20);
  box->setSpacing(16);
  box->addWidget(new Tile(TileIcon::openFolder, QStringLiteral("실험 불러오기"),
                          QStringLiteral("기존 생성한 실험 목록에서\n내용을 불러옵니다."),
                          [this]() { openExpList(); }));
  box->addWidget(new Tile(TileIcon::plusBox, QStringLiteral("새 실험 생성"),
                          QStringLiteral("새 실험을 생성합니다"),
                          [this]() { openNewExperiment(); }));
  box->addStretch(1);
  col->addWidget(makeScrollPage(content), 1);
  // The task is not awaited: it runs up to its first suspension and the constructor returns while
  // the fetch is still pending.
  _initializeExpList();
}

// The QPointer copy lives in the coroutine frame, so a view model removed before this starts leads
// to an early return.
QCoro::Task<> ExperimentInfoSelectScreen::_initializeExpList() {
  QPointer<ExpInfoViewModel> exp(expInfoViewModel_);
  if (!exp) co_return;
  co_await exp->getMyExpList();
}

bool ExperimentInfoSelectScreen::isSelectable(const Experiments& e) {
  // The literal text "null" counts as a missing id. A title only has to be present; an empty title
  // still passes.
  const bool hasId = !e.expId.isEmpty() && e.expId != QLatin1String("null");
  return hasId && e.expTitle.has_value();
}

// Only an isPrivate of exactly "0" reads as public; a missing value or any other value reads as
// private. A missing dataType falls back to "12", and then the same parse and range check apply: "
// 3 " gives dataTypes[3], while "abc" or an out-of-range code gives an empty type, leaving only
// the access text and two spaces.
QString ExperimentInfoSelectScreen::accessAndTypeText(const Experiments& e) {
  const QString access = e.isPrivate.value_or(QString()) == QLatin1String("0")
                             ? QStringLiteral("공개 실험")
                             : QStringLiteral("비공개 실험");
  bool ok = false;
  const int code = e.dataType.value_or(QStringLiteral("12")).trimmed().toInt(&ok);
  const QString type =
      ok && code >= 0 && code < Values::dataTypes.size() ? Values::dataTypes[code] : QString();
  return access + QStringLiteral("  ") + type;
}

QWidget* ExperimentInfoSelectScreen::buildRow(const Experiments& e, int index) {
  // The row captures its index, not the experiment, so selectRow works on shownRows_ as it stands
  // at tap time.
  auto* row = new ExpRow([this, index]() { selectRow(index); });
  // Rows that cannot be selected stay tappable but are drawn grey; tapping one produces
  // selectRow's notice.
  const bool selectable = isSelectable(e);
  const QColor strong = selectable ? QColor(0x22, 0x22, 0x22) : QColor(0xB0, 0xB0, 0xB0);
  const QColor soft = selectable ? QColor(0x66, 0x66, 0x66) : QColor(0xC4, 0xC4, 0xC4);
  row->setProperty("selectable", selectable);
  auto* v = new QVBoxLayout(row);
  v->setContentsMargins(12, 10, 12, 10);
  v->setSpacing(4);
  // A missing title shows the placeholder, and the dates are joined with " ~ " even when one or
  // both are missing.
  v->addWidget(new FadingTitle(e.expTitle.value_or(QStringLiteral("실험명")), strong));
  v->addWidget(makeLabel(accessAndTypeText(e), 14, 400, soft));
  v->addWidget(makeLabel(
      e.expStartDate.value_or(QString()) + QStringLiteral(" ~ ") + e.expEndDate.value_or(QString()),
      13, 400, soft));
  return row;
}

void ExperimentInfoSelectScreen::openExpList() {
  if (!expInfoViewModel_) return;
  // This is a snapshot taken when the dialog opens: if the fetch finishes later, its experiments
  // appear only after the dialog is opened again.
  shownRows_ = expInfoViewModel_->myExpList();
  auto* list = new QWidget;
  list->setObjectName(QStringLiteral("expList"));
  auto* v = new QVBoxLayout(list);
  v->setContentsMargins(0, 0, 0, 0);
  v->setSpacing(0);
  for (int i = 0; i < shownRows_.size(); ++i) {
    // Separators go only between rows, so n rows get n−1 lines.
    if (i > 0) {
      auto* line = new QFrame;
      line->setFixedHeight(1);
      line->setStyleSheet(QStringLiteral("background: #e0e0e0; border: none;"));
      v->addWidget(line);
    }
    v->addWidget(buildRow(shownRows_[i], i));
  }
  v->addStretch(1);
  QScrollArea* scroll = makeScrollPage(list);
  QWidget* dialog = expSelectListDialog(scroll);
  // listDialog_ is a QPointer and turns null once the navigator deletes the closed dialog.
  listDialog_ = dialog;
  navigator().showDialog(dialog);
}

void ExperimentInfoSelectScreen::openNewExperiment() {
  navigator().push<SetExpInfoNewScreen>();
}

void ExperimentInfoSelectScreen::selectRow(int index) {
  // This guards against an index that no longer fits shownRows_.
  if (!expInfoViewModel_ || index < 0 || index >= shownRows_.size()) return;
  const Experiments& e = shownRows_[index];
  Navigator& nav = navigator();
  if (!isSelectable(e)) {
    // Closing earlier notices first makes the error show at once instead of waiting in the queue.
    nav.closeAllNotices();
    nav.showNotice(QStringLiteral("실험 불러오기 오류"),
                   QStringLiteral("실험 번호나 이름이 없는 실험은 불러올 수 없습니다."), 5);
    return;
  }
  try {
    // The title is dereferenced only after isSelectable has confirmed it is present.
    expInfoViewModel_->setSelectedExp(e.expId, *e.expTitle, e.labels());
  } catch (const std::invalid_argument& error) {
    nav.closeAllNotices();
    nav.showNotice(QStringLiteral("실험 불러오기 오류"), QString::fromUtf8(error.what()), 5);
    return;
  }
  // Preset times are restored only after setSelectedExp succeeded.
  expInfoViewModel_->restorePresetTimes();
  // The list dialog is not closed here. It belongs to this route, so the new route covers it, and
  // it shows again when the user comes back.
  nav.push<SetExpInfoScreen>();
}
