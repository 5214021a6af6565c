/*
 * Reads the arguments once, left to right. --out takes the next argument as its file. Known flags
 * are collected in order, any other argument starting with -- is refused, and exactly one bare
 * argument becomes the recording.
 */
#include "recording_args.h"

QString parseRecordingArgs(const QStringList& args, const QStringList& knownFlags,
                           RecordingArgs* out) {
  for (int i = 0; i < args.size(); ++i) {
    const QString& a = args[i];
    if (a == QLatin1String("--out")) {
      if (i + 1 >= args.size() || args[i + 1].isEmpty())
        return QStringLiteral("--out needs a file");
      // Any non-empty next argument is taken as the file, even one starting with --. A later --out
      // replaces an earlier one.
      out->out = args[++i];
    } else if (knownFlags.contains(a)) {
      out->flags << a;
    } else if (a.startsWith(QLatin1String("--"))) {
      return QStringLiteral("unknown option '%1'").arg(a);
    } else if (out->raw.isEmpty()) {
      out->raw = a;
    } else {
      return QStringLiteral("one recording at a time ('%1' is one too many)").arg(a);
    }
  }
  // Also the answer for an empty argument list.
  if (out->raw.isEmpty()) return QStringLiteral("which recording? give RAW_CSV");
  return {};
}
