// senvix_ppg export edf RAW_CSV: a recording as one EDF+ file for EDF-reading analysis tools.

#include <QCoreApplication>
#include <QFileInfo>

#include <cstdio>

#include "command.h"
#include "export/edf_export.h"
#include "export/recording_reader.h"
#include "recording_args.h"

namespace {

// Help goes to the stream the caller passes; this file only ever passes standard output, from the
// -h or --help check in runExport.
void printExportHelp(std::FILE* to) {
  std::fputs(
      "Usage: senvix_ppg export edf RAW_CSV [--out FILE] [--anonymize]\n\n"
      "Writes the run of RAW_CSV (a Senvix_raw_*.csv file, with its counts, HR and HRV files\n"
      "and its JSON sidecar beside it) as one EDF+ file: PPG counts, conditioned PPG and the\n"
      "nine motion axes at 50 Hz, the heart rate at 1 Hz, and the events, filter changes,\n"
      "gaps and rows without data as annotations. What a missing companion file leaves out\n"
      "is said on standard output.\n\n"
      "  --out FILE     the EDF+ file (default: RAW_CSV with .edf instead of .csv)\n"
      "  --anonymize    write \"X\" as the patient instead of the participant id\n"
      "  -h, --help     print this help\n\n"
      "Exit status: 0 written, 1 the output could not be written, 2 bad options or a\n"
      "missing or malformed recording (no output is left behind).\n",
      to);
}

// The steps run in a fixed order: help, then format and options, then reading, then the output
// path check, then writing. Every refusal before exportEdf returns 2 and every failure inside it
// returns 1, which matches the exit statuses the help describes.
int runExport(const QStringList& args, int argc, char** argv) {
  if (args.contains(QStringLiteral("-h")) || args.contains(QStringLiteral("--help"))) {
    printExportHelp(stdout);
    return 0;
  }
  QString error;
  // QStringList::value(0) yields an empty string on an empty list, so a missing format also fails
  // this test. Only the message differs between the two cases.
  if (args.value(0) != QLatin1String("edf")) {
    error = args.isEmpty() ? QStringLiteral("which format? only 'edf' is known")
                           : QStringLiteral("unknown format '%1' (only 'edf')").arg(args[0]);
  }
  RecordingArgs a;
  // The remaining words are parsed only when the format was accepted, so at most one error is
  // reported. --anonymize is the only flag offered to the parser.
  if (error.isEmpty()) error = parseRecordingArgs(args.mid(1), {QStringLiteral("--anonymize")}, &a);
  if (!error.isEmpty()) {
    std::fprintf(stderr, "senvix_ppg export: %s (see export --help)\n", qPrintable(error));
    return 2;
  }
  const QString& raw = a.raw;
  QString out = a.out;
  // Because --anonymize is the only flag offered above, a non-empty flag list stands for it.
  const bool anonymize = !a.flags.isEmpty();

  // The application object is created only after the arguments are accepted, so help and usage
  // errors return without it.
  QCoreApplication app(argc, argv);
  QStringList notes;
  const auto recording = recording::readRecording(raw, &error, &notes);
  if (!recording) {
    std::fprintf(stderr, "senvix_ppg export: %s\n", qPrintable(error));
    return 2;
  }
  for (const QString& n : notes) std::printf("note: %s\n", qPrintable(n));
  if (out.isEmpty()) out = edfexport::defaultEdfPath(raw);
  // Absolute paths are compared, so a relative --out that names the recording itself is refused
  // before exportEdf could write over its input.
  if (QFileInfo(out).absoluteFilePath() == QFileInfo(raw).absoluteFilePath()) {
    std::fprintf(stderr, "senvix_ppg export: --out must not be the recording itself\n");
    return 2;
  }
  if (!edfexport::exportEdf(*recording, {out, anonymize}, &error)) {
    std::fprintf(stderr, "senvix_ppg export: %s\n", qPrintable(error));
    return 1;
  }
  // The annotation count is computed again from the recording just for this summary line.
  std::printf("EDF+: %s (%zu rows, %zu annotations)\n", qPrintable(out), recording->raw.size(),
              edfexport::annotationsOf(*recording).size());
  return 0;
}

const CommandRegistration registration(HostCommand{
    QStringLiteral("export"), QStringLiteral("export edf RAW_CSV [--out FILE] [--anonymize]"),
    QStringLiteral("write a recording as an EDF+ file"), runExport});

}  // namespace
