/*
 * Finds the files that belong to one recording run. It takes the stamp from a raw file name and
 * matches sibling files that end with that same stamp.
 */
#include "service/run_files.h"

#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>

namespace runFiles {

QString runStamp(const QString& rawFileName) {
  static const QRegularExpression raw(
      QStringLiteral("^Senvix_raw_(\\d{8}_\\d{6}[^./\\\\]*)\\.csv$"));
  const QRegularExpressionMatch m = raw.match(rawFileName);
  return m.hasMatch() ? m.captured(1) : QString();
}

QStringList filesOfRun(const QString& rawFilePath) {
  QStringList files;
  const QFileInfo rawInfo(rawFilePath);
  // The raw file itself is listed only if it still exists, while its siblings are still searched
  // for.
  if (rawInfo.isFile()) files << rawFilePath;
  const QString stamp = runStamp(rawInfo.fileName());
  if (stamp.isEmpty()) return files;
  const QRegularExpression sameRun(
      QStringLiteral("^[A-Za-z][A-Za-z0-9]*(?:_[A-Za-z][A-Za-z0-9]*)*_") +
      QRegularExpression::escape(stamp) + QStringLiteral("\\.[A-Za-z0-9]+$"));
  const QDir dir = rawInfo.absoluteDir();
  for (const QFileInfo& f :
       dir.entryInfoList(QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot, QDir::Name)) {
    if (f.fileName() == rawInfo.fileName() || !sameRun.match(f.fileName()).hasMatch()) continue;
    files << f.filePath();
  }
  return files;
}

}  // namespace runFiles
