#pragma once
// The arguments of the commands that read one recording: RAW_CSV, --out FILE and flags.

#include <QString>
#include <QStringList>

struct RecordingArgs {
  QString raw;
  QString out;
  QStringList flags;  // the known flags that were given
};

// Empty when `args` are well formed, else the reason.
QString parseRecordingArgs(const QStringList& args, const QStringList& knownFlags,
                           RecordingArgs* out);
