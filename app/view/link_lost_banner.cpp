/*
 * Orange warning strip with a title and a detail line, visible only while the followed measurement
 * state reports a lost link. refresh() runs on construction, on each change of the link-lost flag
 * and on each retry signal of the state's link keeper, and rewrites the detail line with the
 * attempt count.
 */
#include "view/link_lost_banner.h"

#include <QLabel>
#include <QVBoxLayout>

#include "measurement/measure_screen_state.h"
#include "view/widgets/text.h"

LinkLostBanner::LinkLostBanner(MeasureScreenState* state, QWidget* parent)
    : QFrame(parent), state_(state) {
  setObjectName(QStringLiteral("linkLostWarning"));
  setStyleSheet(QStringLiteral(
      "#linkLostWarning { background: #FFF4E5; border-bottom: 1px solid #F5A623; }"));
  auto* v = new QVBoxLayout(this);
  v->setContentsMargins(14, 10, 14, 10);
  v->setSpacing(2);
  title_ = makeLabel(QStringLiteral("센서 연결이 끊겼습니다"), 14, 700, QColor(0xB2, 0x4A, 0x00));
  detail_ = makeLabel(QString(), 12, 400, QColor(0x5D, 0x40, 0x37));
  detail_->setWordWrap(true);
  v->addWidget(title_);
  v->addWidget(detail_);
  // With a null state no signal is connected and refresh() keeps the banner hidden for good.
  if (state_) {
    connect(state_, &MeasureScreenState::isLinkLostChanged, this, &LinkLostBanner::refresh);
    connect(&state_->linkKeeper(), &RunLinkKeeper::retrying, this, &LinkLostBanner::refresh);
  }
  // Matches the visibility to the state as it stands at construction, before any signal arrives.
  refresh();
}

void LinkLostBanner::refresh() {
  const bool lost = state_ && state_->isLinkLost();
  setVisible(lost);
  if (!lost) return;
  QString text = QStringLiteral("측정과 기록은 계속됩니다. 센서에 다시 연결하는 중입니다");
  // Zero attempts leaves the count out; for example 3 appends " (3번째 시도)" before the closing
  // period.
  if (const int attempts = state_->linkKeeper().attempts(); attempts > 0) {
    text += QStringLiteral(" (%1번째 시도)").arg(attempts);
  }
  detail_->setText(text + QLatin1Char('.'));
}
