/*
 * Builds two things from a MeasureScreenState: the run card's recording line and the files dialog
 * shown after a stop. The line redraws on the state's file, run, sequence and elapsed-time
 * signals. It also posts a notice through the navigator when the recording error changes. The
 * dialog reads the file names and the folder once, when it is built, and its OK button hands the
 * dialog back to the navigator to close.
 */
#include "view/run_recording.h"

#include <QDesktopServices>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QUrl>
#include <QVBoxLayout>

#include "algorithm/decimal.h"
#include "measurement/measure_screen_state.h"
#include "view/navigator.h"
#include "view/widgets/app_button.h"
#include "view/widgets/dialogs.h"
#include "view/widgets/text.h"

namespace {
const QString kNotRecording = QStringLiteral("데이터가 기록되지 않고 있습니다");
}

QString fileSizeText(qint64 bytes) {
  // Below 1024 the exact byte count is shown, e.g. 812 gives "812 B".
  if (bytes < 1024) return QString::number(bytes) + QStringLiteral(" B");
  const double kb = bytes / 1024.0;
  // Kilobytes with one decimal while under 1024 KB, e.g. 2048 bytes is 2.0 KB.
  if (kb < 1024) return QString::fromStdString(decimal::formatFixed(kb, 1)) + QStringLiteral(" KB");
  // From 1024 KB up the value is divided once more, so 1048576 bytes is 1.0 MB; there is no larger
  // unit.
  return QString::fromStdString(decimal::formatFixed(kb / 1024.0, 1)) + QStringLiteral(" MB");
}

RecordingStatusLine::RecordingStatusLine(MeasureScreenState* state, Navigator& navigator,
                                         QWidget* parent)
    : QWidget(parent), state_(state), navigator_(navigator) {
  setObjectName(QStringLiteral("recordingStatus"));
  auto* row = new QHBoxLayout(this);
  row->setContentsMargins(0, 0, 0, 0);
  row->setSpacing(8);
  dot_ = new QLabel;
  dot_->setFixedSize(12, 12);
  row->addWidget(dot_, 0, Qt::AlignTop | Qt::AlignHCenter);
  auto* texts = new QVBoxLayout;
  texts->setSpacing(1);
  text_ = makeLabel(QString(), 13, 600, QColor(0x33, 0x33, 0x33));
  text_->setObjectName(QStringLiteral("recordingText"));
  detail_ = makeLabel(QString(), 12, 400, QColor(0x70, 0x70, 0x70));
  detail_->setObjectName(QStringLiteral("recordingDetail"));
  detail_->setWordWrap(true);
  texts->addWidget(text_);
  texts->addWidget(detail_);
  row->addLayout(texts, 1);
  // With a null state nothing is connected, and refresh keeps the line hidden.
  if (state_) {
    for (auto signal :
         {&MeasureScreenState::filesChanged, &MeasureScreenState::isRunActiveChanged,
          &MeasureScreenState::isSequenceRunningChanged, &MeasureScreenState::elapsedTextChanged}) {
      connect(state_, signal, this, &RecordingStatusLine::refresh);
    }
    connect(state_, &MeasureScreenState::recordingErrorChanged, this,
            &RecordingStatusLine::onErrorChanged);
  }
  refresh();
}

void RecordingStatusLine::onErrorChanged() {
  refresh();
  // A notice appears only for a non-empty error; clearing the error just redraws.
  if (!state_ || state_->recordingError().isEmpty()) return;
  navigator_.showNotice(QStringLiteral("기록 오류"), state_->recordingError(), 5);
}

void RecordingStatusLine::refresh() {
  // Shown only while a run or a sequence is active; otherwise the line hides and keeps its old
  // texts.
  const bool running = state_ && (state_->isRunActive() || state_->isSequenceRunning());
  setVisible(running);
  if (!running) return;
  const bool recording = state_->isRecording();
  const QColor dot = recording ? QColor(0xE5, 0x39, 0x35) : QColor(0x9E, 0x9E, 0x9E);
  dot_->setStyleSheet(QStringLiteral("background: %1; border-radius: 6px;").arg(dot.name()));
  // The dot's state is kept as a dynamic property as well as in the stylesheet colour.
  dot_->setProperty("recording", recording);
  if (recording) {
    text_->setText(QStringLiteral("기록 중"));
    detail_->setText(state_->rawFileName() + QStringLiteral(" · ") +
                     fileSizeText(state_->rawFileBytes()));
  } else {
    // Running but not recording: the detail shows the recording error, which may be empty.
    text_->setText(kNotRecording);
    detail_->setText(state_->recordingError());
  }
}

namespace {
// The path on lines of about `width` characters, broken after separators: a label with
// explicit lines takes the height it needs inside the dialog, a word-wrapped one does not.
QString pathInLines(const QString& path, int width) {
  // Starts with one empty line, so the first part always lands on it.
  QStringList lines{QString()};
  QString part;
  auto flush = [&]() {
    // A new line starts only when the current one is non-empty and would pass width, so a part
    // longer than width stays whole on a line of its own. With width 5, "/ab/cde/" splits into
    // parts "/", "ab/" and "cde/", giving "/ab/" and "cde/".
    if (!lines.last().isEmpty() && lines.last().size() + part.size() > width) lines << QString();
    lines.last() += part;
    part.clear();
  };
  for (QChar c : path) {
    part += c;
    if (c == QLatin1Char('/') || c == QLatin1Char('\\')) flush();
  }
  // Flushes the tail after the last separator, such as a final folder name with no trailing slash.
  flush();
  return lines.join(QLatin1Char('\n'));
}
}  // namespace

QWidget* runFilesDialog(Navigator& nav, const MeasureScreenState& state,
                        const QList<AppButton*>& extraActions) {
  QStringList names;
  for (const QString& n : {state.rawFileName(), state.hrFileName(), state.hrvFileName()}) {
    if (!n.isEmpty()) names << n;
  }
  // Empty names are dropped; with no file name at all, or no folder, no dialog is built and the
  // caller gets nullptr.
  if (names.isEmpty() || state.recordDirPath().isEmpty()) return nullptr;
  const QString folder = state.recordDirPath();
  auto* intro = new WordWrapLabel(QStringLiteral("측정 파일을 다음 폴더에 저장했습니다."));
  QFont f = intro->font();
  f.setPixelSize(16);
  intro->setFont(f);
  intro->setAlignment(Qt::AlignLeft);
  QLabel* path = makeLabel(pathInLines(folder, 34), 13, 600, QColor(0x24, 0x30, 0x6B));
  path->setObjectName(QStringLiteral("runFolder"));
  path->setTextInteractionFlags(Qt::TextSelectableByMouse);
  QLabel* files = makeLabel(names.join(QLatin1Char('\n')), 13, 400, QColor(0x44, 0x44, 0x44));
  files->setObjectName(QStringLiteral("runFiles"));
  files->setTextInteractionFlags(Qt::TextSelectableByMouse);

  AppButton* open = dialogButton(QStringLiteral("폴더 열기"), false);
  AppButton* ok = dialogButton(QStringLiteral("확인"), true);
  QList<QWidget*> content{intro, path, files};
  QList<QWidget*> actions{open, ok};
  if (!extraActions.isEmpty()) {
    // Three buttons of 130 do not fit a phone-wide dialog: the folder and the extra actions
    // get their own row above "확인".
    auto* tools = new QWidget;
    auto* row = new QHBoxLayout(tools);
    row->setContentsMargins(3, 4, 3, 6);  // room for the raised buttons' shadow
    row->setSpacing(5);
    row->addWidget(open);
    for (AppButton* b : extraActions) row->addWidget(b);
    content << tools;
    actions = {ok};
  }
  QWidget* dialog = generalDialog(QStringLiteral("측정 완료"), content, actions, 420);
  // Both connections use the dialog as context, so they go away with it; the folder is captured by
  // value.
  QObject::connect(open, &QPushButton::clicked, dialog,
                   [folder]() { QDesktopServices::openUrl(QUrl::fromLocalFile(folder)); });
  QObject::connect(ok, &QPushButton::clicked, dialog,
                   [&nav, dialog]() { nav.closeDialog(dialog); });
  return dialog;
}
