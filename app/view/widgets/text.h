#pragma once
// Labels for Korean text that wraps at word boundaries (between blanks) rather than between
// any two syllables.

#include <QLabel>

class WordWrapLabel : public QLabel {
  Q_OBJECT
 public:
  explicit WordWrapLabel(const QString& text = QString(), QWidget* parent = nullptr);
  void setWordText(const QString& text);
  // The text as given, without the joiners that keep words whole.
  QString plainText() const { return plain_; }

 private:
  QString plain_;
};

// Inserts WORD JOINER between the characters of each word, so line breaks fall on blanks.
QString keepWordsWhole(const QString& text);
// The visible text of any label (joiners removed).
QString visibleText(const QLabel* label);

QLabel* makeLabel(const QString& text, int pixelSize, int weight = 400,
                  const QColor& color = QColor(0x22, 0x22, 0x22), QWidget* parent = nullptr);
