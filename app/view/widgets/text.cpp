/*
 * Puts the joiner between adjacent non-blank characters when either one is Hangul, so a
 * word-wrapping label breaks only at blanks. visibleText strips the joiners again, and
 * WordWrapLabel keeps the text without them. makeLabel builds a QLabel with the given pixel size,
 * weight and text colour.
 */
#include "view/widgets/text.h"

namespace {
constexpr QChar kJoiner(0x2060);
}

QString keepWordsWhole(const QString& text) {
  QString out;
  // At most one joiner follows each character, so twice the length always suffices.
  out.reserve(text.size() * 2);
  for (qsizetype i = 0; i < text.size(); ++i) {
    const QChar c = text[i];
    out += c;
    if (i + 1 < text.size()) {
      const QChar n = text[i + 1];
      // Only Hangul needs the help: Latin words already break at blanks.
      const bool hangulPair =
          c.script() == QChar::Script_Hangul || n.script() == QChar::Script_Hangul;
      // No joiner follows a high or low surrogate or precedes a low one, so surrogate pairs stay
      // intact; "한국 어" gets one joiner, between 한 and 국.
      if (hangulPair && !c.isSpace() && !n.isSpace() && !c.isLowSurrogate() &&
          !n.isLowSurrogate() && !c.isHighSurrogate()) {
        out += kJoiner;
      }
    }
  }
  return out;
}

QString visibleText(const QLabel* label) {
  QString t = label->text();
  t.remove(kJoiner);
  return t;
}

WordWrapLabel::WordWrapLabel(const QString& text, QWidget* parent) : QLabel(parent) {
  setWordWrap(true);
  setWordText(text);
}

void WordWrapLabel::setWordText(const QString& text) {
  plain_ = text;
  setText(keepWordsWhole(text));
}

QLabel* makeLabel(const QString& text, int pixelSize, int weight, const QColor& color,
                  QWidget* parent) {
  auto* l = new QLabel(text, parent);
  QFont f = l->font();
  f.setPixelSize(pixelSize);
  f.setWeight(static_cast<QFont::Weight>(weight));
  l->setFont(f);
  QPalette pal = l->palette();
  pal.setColor(QPalette::WindowText, color);
  l->setPalette(pal);
  return l;
}
