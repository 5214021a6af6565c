/*
 * Turns a finished raw recording into further files. The report path reads the recording, logs the
 * reader's notes, writes the PDF beside it and may open it. The EDF+ path hooks the state's run
 * signal and exports once a run stops. Errors come back as reason text, where empty means success.
 */
#include "view/recording_actions.h"

#include <QDesktopServices>
#include <QUrl>

#include "core/diag.h"
#include "export/edf_export.h"
#include "export/pdf_report.h"
#include "export/recording_reader.h"
#include "measurement/measure_screen_state.h"
#include "service/export_settings.h"

QString makeReportBeside(const QString& rawPath, QString* pdfPath) {
  QString error;
  QStringList notes;
  const auto recording = recording::readRecording(rawPath, &error, &notes);
  // On a read failure pdfPath is left untouched and the reader's reason is returned.
  if (!recording) return error;
  for (const QString& n : notes) diag(QStringLiteral("report: ") + n);
  *pdfPath = report::defaultReportPath(rawPath);
  if (!report::writeReport(*recording, *pdfPath, &error)) return error;
  return {};
}

QString makeReportAndOpen(const QString& rawPath) {
  QString pdf;
  const QString error = makeReportBeside(rawPath, &pdf);
  if (!error.isEmpty()) return error;
  if (!QDesktopServices::openUrl(QUrl::fromLocalFile(pdf))) {
    return QStringLiteral("no viewer opened %1").arg(pdf);
  }
  return {};
}

void exportEdfAfterEachRun(MeasureScreenState* state,
                           std::function<void(const QString& reason)> onFailure) {
  QObject::connect(
      state, &MeasureScreenState::isRunActiveChanged, state,
      [state, onFailure = std::move(onFailure)] {
        // Runs on every change of the run flag, so the start of a run, or the setting being off,
        // returns here without work.
        if (state->isRunActive() || !exportSettings::edfAfterEachRun()) return;
        const QString raw = state->rawFilePath();
        if (raw.isEmpty()) return;
        QString error;
        QStringList notes;
        const auto recording = recording::readRecording(raw, &error, &notes);
        if (recording &&
            edfexport::exportEdf(*recording, {edfexport::defaultEdfPath(raw), false}, &error)) {
          return;
        }
        diag(QStringLiteral("EDF+ export: ") + error);
        if (onFailure) onFailure(error);
      });
}
