#pragma once
// A recording as one EDF+ file: the 50 Hz channels (PPG counts, conditioned PPG, the nine
// motion axes), the heart rate at 1 Hz, and the events, filter changes, gaps and missing data
// as annotations. Written through a temporary file, so a failure leaves no output behind.

#include <QByteArray>
#include <QString>

#include <vector>

#include "export/recording_reader.h"

namespace edfexport {

// The longest annotation text EDFlib keeps, in bytes of UTF-8.
inline constexpr int kMaxAnnotationBytes = 40;

struct Annotation {
  double onsetS = 0;
  double durationS = -1;  // negative: a moment
  QString text;
  bool operator==(const Annotation&) const = default;
};

struct Options {
  QString outPath;
  bool anonymize = false;
};

// `text` in UTF-8, at most `maxBytes`, never cutting a character in two.
QByteArray cutUtf8(const QString& text, int maxBytes);
// "<code> <description>" cut to the annotation limit; the code itself is never cut.
QByteArray eventAnnotationText(const QString& code, const QString& description);

// The annotations of a recording, by onset.
std::vector<Annotation> annotationsOf(const recording::Recording& r);

// The recording's name with ".edf" instead of ".csv", beside it.
QString defaultEdfPath(const QString& rawPath);

bool exportEdf(const recording::Recording& r, const Options& options, QString* error);

}  // namespace edfexport
