/*
 * Builds two read-only settings screens. One lists the provided data as headings and indented
 * lines in a scroll page. The other renders the terms text as HTML in a frameless text browser,
 * one paragraph per line of the source text.
 */
#include "view/setting_general_screens.h"

#include <QLabel>
#include <QScrollArea>
#include <QTextBrowser>
#include <QVBoxLayout>

#include "view/terms_text.h"
#include "view/widgets/page.h"
#include "view/widgets/senvix_app_bar.h"
#include "view/widgets/text.h"

InputDataSetting::InputDataSetting(Navigator& nav, QWidget* parent) : Screen(nav, parent) {
  setObjectName(QStringLiteral("InputDataSetting"));
  QVBoxLayout* col = screenColumn(this);
  col->addWidget(new CustomAppBar(QStringLiteral("데이터 정보")));

  auto* content = new QWidget;
  auto* box = new QVBoxLayout(content);
  box->setContentsMargins(24, 20, 24, 20);
  box->setSpacing(6);
  // heading and line add labels straight into box, so the page follows the order of the calls
  // below; indent is a left margin in pixels.
  auto heading = [&](const QString& t) {
    QLabel* l = makeLabel(t, 18, 700);
    l->setContentsMargins(0, 12, 0, 4);
    box->addWidget(l);
  };
  auto line = [&](const QString& t, int indent = 0) {
    QLabel* l = makeLabel(t, 15, 400, QColor(0x44, 0x44, 0x44));
    l->setContentsMargins(indent, 0, 0, 0);
    box->addWidget(l);
  };
  heading(QStringLiteral("샘플링 레이트"));
  line(QStringLiteral("50 Hz"));
  heading(QStringLiteral("제공 데이터"));
  line(QStringLiteral("- PPG (광용적 맥파)"));
  line(QStringLiteral("- IMU (Inertial Measurement Unit)"));
  // The three sensor lines are indented 20 pixels under the IMU entry.
  line(QStringLiteral("- 가속도계 (Accelerometer)"), 20);
  line(QStringLiteral("- 자이로스코프 (Gyroscope)"), 20);
  line(QStringLiteral("- 자력계 (Magnetometer)"), 20);
  box->addStretch(1);
  col->addWidget(makeScrollPage(content), 1);
}

TermsSettingScreen::TermsSettingScreen(Navigator& nav, QWidget* parent) : Screen(nav, parent) {
  setObjectName(QStringLiteral("TermsSettingScreen"));
  QVBoxLayout* col = screenColumn(this);
  col->addWidget(new CustomAppBar(QStringLiteral("개인정보 처리방침")));

  // Justified, 1.5 line height, word-wrapped Korean: a rich-text view does all three.
  auto* view = new QTextBrowser;
  view->setObjectName(QStringLiteral("termsText"));
  view->setFrameShape(QFrame::NoFrame);
  // With openLinks off, a clicked link is not followed inside the view.
  view->setOpenLinks(false);
  QString html = QStringLiteral(
      "<div style=\"line-height: 150%; text-align: justify; font-size: 14px; color: #333;\">");
  const QStringList paragraphs = serviceTermsText().split('\n');
  for (const QString& para : paragraphs) {
    // Escaped first so the text's own < and & are not read as markup, then passed to
    // keepWordsWhole.
    QString escaped = keepWordsWhole(para.toHtmlEscaped());
    // A paragraph is a heading when it is the first line, found by comparing its address with the
    // list's first element. It is also a heading when it starts with 제 and contains 장 followed by
    // a space.
    const bool heading = &para == &paragraphs.first() || (para.startsWith(QStringLiteral("제")) &&
                                                          para.contains(QStringLiteral("장 ")));
    // An empty line becomes a paragraph holding one non-breaking space, so the blank gap stays in
    // the rendered text.
    if (para.isEmpty()) {
      html += QStringLiteral("<p style=\"margin: 0;\">&nbsp;</p>");
    } else if (heading || para == QStringLiteral("부칙")) {
      html += QStringLiteral("<p style=\"margin: 0; font-weight: 700; font-size: 16px;\">%1</p>")
                  .arg(escaped);
    } else {
      html += QStringLiteral("<p style=\"margin: 0; line-height: 150%;\" align=\"justify\">%1</p>")
                  .arg(escaped);
    }
  }
  html += QStringLiteral("</div>");
  view->setHtml(html);
  // The 20-pixel margin goes on the document, so it scrolls with the text.
  view->document()->setDocumentMargin(20);
  col->addWidget(view, 1);
}
