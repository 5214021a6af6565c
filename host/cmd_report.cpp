// senvix_ppg report RAW_CSV: a one-page PDF summary of a recording.

#include <QApplication>
#include <QFileInfo>

#include <cstdio>

#include "command.h"
#include "export/pdf_report.h"
#include "export/recording_reader.h"
#include "recording_args.h"

namespace {

// Turns a raw recording CSV into a one-page PDF report from the command line. runReport parses the
// arguments with parseRecordingArgs, works out the output path, reads the recording with
// recording::readRecording and hands it to report::writeReport. The namespace-scope
// CommandRegistration makes the command available under the name "report". Argument and reading
// errors exit with 2 before writeReport is called, and a failed write exits with 1.
void printReportHelp() {
  std::fputs(
      "Usage: senvix_ppg report RAW_CSV [--out FILE.pdf]\n\n"
      "Writes a one-page A4 PDF about the run of RAW_CSV: experiment, participant, start,\n"
      "duration and sensor; the heart-rate trend with the event intervals shaded; ten seconds\n"
      "of PPG; the HRV metrics of the last row; and a table per event code (rows, time, mean,\n"
      "minimum and maximum heart rate).\n\n"
      "  --out FILE.pdf  the report (default: RAW_CSV with .pdf instead of .csv)\n"
      "  -h, --help      print this help\n\n"
      "Exit status: 0 written, 1 the PDF could not be written, 2 bad options or a missing or\n"
      "malformed recording (no output is left behind).\n",
      stdout);
}

int runReport(const QStringList& args, int argc, char** argv) {
  // Help is checked before parsing, so -h works even when the other arguments would be rejected.
  if (args.contains(QStringLiteral("-h")) || args.contains(QStringLiteral("--help"))) {
    printReportHelp();
    return 0;
  }
  RecordingArgs a;
  QString error = parseRecordingArgs(args, {}, &a);
  const QString& raw = a.raw;
  // Without --out, the path comes from defaultReportPath; the help gives run.csv becoming run.pdf.
  const QString out = a.out.isEmpty() ? report::defaultReportPath(raw) : a.out;
  // Absolute paths are compared, so "./run.csv" and "run.csv" both count as the recording, which
  // the PDF would otherwise overwrite. The check runs only when parsing succeeded, so it never
  // replaces a parse error.
  if (error.isEmpty() && QFileInfo(out).absoluteFilePath() == QFileInfo(raw).absoluteFilePath()) {
    error = QStringLiteral("--out must not be the recording itself");
  }
  if (!error.isEmpty()) {
    std::fprintf(stderr, "senvix_ppg report: %s (see report --help)\n", qPrintable(error));
    return 2;
  }

  // The charts are drawn by Qt's graphics items, which need a GUI application; no window
  // is shown, so no display is needed either.
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  // QT_QPA_PLATFORM has to be set before this constructor, which picks the platform. A value the
  // user already set is kept.
  QApplication app(argc, argv);
  QStringList notes;
  const auto recording = recording::readRecording(raw, &error, &notes);
  if (!recording) {
    std::fprintf(stderr, "senvix_ppg report: %s\n", qPrintable(error));
    return 2;
  }
  // Notes from the reader go to stdout and do not change the exit status.
  for (const QString& n : notes) std::printf("note: %s\n", qPrintable(n));
  if (!report::writeReport(*recording, out, &error)) {
    std::fprintf(stderr, "senvix_ppg report: %s\n", qPrintable(error));
    return 1;
  }
  std::printf("report: %s\n", qPrintable(out));
  return 0;
}

const CommandRegistration registration(HostCommand{
    QStringLiteral("report"), QStringLiteral("report RAW_CSV [--out FILE.pdf]"),
    QStringLiteral("write a one-page PDF report of a recording"), runReport});

}  // namespace
