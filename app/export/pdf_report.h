#pragma once
// A one-page A4 PDF summary of a recording: who and what was measured, the heart-rate trend
// with the event intervals shaded, ten seconds of PPG, the HRV metrics of the last row and a
// table per event code. Needs a QApplication (the charts are Qt Charts items).

#include <QString>

#include <vector>

#include "export/recording_reader.h"

namespace report {

// One line of the per-event table.
struct EventSummary {
  QString code;
  QString description;
  qint64 rows = 0;
  double seconds = 0;
  // Over the seconds whose rows carry the code, without the 0 of the warm-up; NaN when none.
  double meanHr = 0, minHr = 0, maxHr = 0;
};

std::vector<EventSummary> eventSummaries(const recording::Recording& r);

// Beside the recording, with ".pdf" instead of ".csv".
QString defaultReportPath(const QString& rawPath);

// Written through a temporary file: a failure leaves no PDF behind.
bool writeReport(const recording::Recording& r, const QString& pdfPath, QString* error);

}  // namespace report
