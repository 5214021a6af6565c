#pragma once
// What the screens do with a finished recording beyond its CSV files: the one-page report,
// opened with the system viewer, and the EDF+ file written after each run when the user
// asked for it in the settings.

#include <QString>

#include <functional>

class MeasureScreenState;

// Writes the report beside the recording (RAW.pdf). Empty on success, else the reason;
// `pdfPath` receives the report's path.
QString makeReportBeside(const QString& rawPath, QString* pdfPath);

// makeReportBeside, then opens the PDF with the system's viewer.
QString makeReportAndOpen(const QString& rawPath);

// With "EDF+ 파일도 저장" on, every run of `state` that stops with a raw file is also written
// as RAW.edf beside it; `onFailure` gets the reason when that fails.
void exportEdfAfterEachRun(MeasureScreenState* state,
                           std::function<void(const QString& reason)> onFailure);
