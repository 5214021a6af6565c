/*
 * Builds the shared dialog frames as unparented widgets. Each is a rounded white DialogFrame
 * holding a title, a grey divider and a body: either free content with an action row, or a single
 * list. Also builds the fixed-width action buttons.
 */
#include "view/widgets/dialogs.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

#include "style.h"
#include "view/widgets/app_button.h"
#include "view/widgets/text.h"

namespace {

QFrame* divider() {
  auto* line = new QFrame;
  line->setFixedHeight(2);
  line->setStyleSheet(QStringLiteral("background: #d6d6d6; border: none;"));
  return line;
}

class DialogFrame : public QFrame {
 public:
  explicit DialogFrame(int radius) {
    setObjectName(QStringLiteral("dialogFrame"));
    setStyleSheet(QStringLiteral("QFrame#dialogFrame { background: white; border-radius: %1px; }")
                      .arg(radius));
    setAttribute(Qt::WA_StyledBackground);
  }
};

}  // namespace

QWidget* generalDialog(const QString& title, const QList<QWidget*>& content,
                       const QList<QWidget*>& actions, int height) {
  auto* frame = new DialogFrame(8);
  // The title and side margin are only recorded as properties here; this frame applies neither
  // margin itself.
  frame->setProperty("dialogTitle", title);
  frame->setProperty("horizontalMargin", 15);
  frame->setMaximumWidth(430);
  // Only a maximum height is set, so a short dialog stays as tall as its content.
  frame->setMaximumHeight(height);
  auto* box = new QVBoxLayout(frame);
  box->setContentsMargins(20, 18, 20, 18);
  box->setSpacing(12);

  QLabel* titleLabel = makeLabel(title, 25, 600, AppColors::dialogTitle);
  titleLabel->setObjectName(QStringLiteral("dialogTitleLabel"));
  box->addWidget(titleLabel);
  box->addWidget(divider());

  auto* body = new QVBoxLayout;
  body->setSpacing(8);
  // Each content widget keeps its own size at the top left instead of stretching across the
  // dialog.
  for (QWidget* w : content) body->addWidget(w, 0, Qt::AlignLeft | Qt::AlignTop);
  // Stretch 1 gives the body any spare height, which holds the action row at the bottom.
  box->addLayout(body, 1);

  auto* row = new QHBoxLayout;
  row->setSpacing(5);
  row->addStretch(1);
  for (QWidget* w : actions) row->addWidget(w);
  row->addStretch(1);
  box->addLayout(row);
  return frame;
}

QWidget* expSelectListDialog(QWidget* list) {
  auto* frame = new DialogFrame(5);
  frame->setProperty("dialogTitle", QStringLiteral("실험 목록"));
  frame->setProperty("horizontalMargin", 12);
  frame->setMinimumHeight(300);
  frame->setMaximumHeight(600);
  auto* box = new QVBoxLayout(frame);
  box->setContentsMargins(16, 16, 16, 8);
  box->setSpacing(8);
  box->addWidget(makeLabel(QStringLiteral("실험 목록"), 25, 600, AppColors::dialogTitle));
  box->addWidget(
      makeLabel(QStringLiteral("실험을 선택해 주세요"), 15, 400, QColor(0x55, 0x55, 0x55)));
  box->addWidget(divider());
  box->addWidget(list, 1);
  return frame;
}

AppButton* dialogButton(const QString& text, bool filled) {
  auto* b = new AppButton(text, filled ? ButtonKind::filled : ButtonKind::raised);
  b->setFixedWidth(130);
  // The fixed policy overrides the Expanding policy that AppButton sets, so buttons stay 130 wide
  // instead of filling the row.
  b->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
  return b;
}
