/*
 * Builds the folder, names, first lines and CSV rows of a run's files, and wraps each file in a
 * RecordingFile that appends, flushes and closes it while keeping the first failure as text. The
 * row builders return UTF-8 bytes for RecordingFile::write. open() must come before any write. The
 * suffix that freeRunSuffix finds for a whole name set is passed back into runFileName for each
 * file.
 */
#include "measurement/recording_files.h"

#include <QDir>
#include <QFileInfo>

#include "algorithm/decimal.h"
#include "core/diag.h"

namespace recording {

QString defaultFolder(QString* error) {
#ifdef Q_OS_WIN
  const QString base = qEnvironmentVariable("USERPROFILE");
#else
  const QString base = qEnvironmentVariable("HOME");
#endif
  // With no profile variable there is no folder; the error text is set only when a pointer was
  // given.
  if (base.isEmpty()) {
    if (error) *error = kNoProfileMessage;
    return {};
  }
  return QDir::toNativeSeparators(base + QStringLiteral("/Documents/") +
                                  QLatin1String(kFolderName));
}

QString timeStamp(const QDateTime& t) {
  return t.toString(QStringLiteral("yyyyMMdd_HHmmss"));
}

QByteArray recordTimeLine(const QDateTime& opened) {
  return "Record Time," + timeStamp(opened).toUtf8() + "  \n";
}

namespace {
void appendFixed(QByteArray& out, double v, int decimals) {
  out += decimal::formatFixed(v, decimals);
}
// Each value gets three decimals and a trailing comma, so in rawRow the event code follows the
// last magnetometer comma directly.
void appendTriple(QByteArray& out, const Triple& t) {
  for (double v : t) {
    appendFixed(out, v, 3);
    out += ',';
  }
}
}  // namespace

// Time has two decimals, and PPG and every axis value have three; the code closes the row with no
// comma after it.
QByteArray rawRow(double t, double ppg, const Triple& acc, const Triple& gyro, const Triple& mag,
                  const QString& code) {
  QByteArray row;
  row.reserve(96);
  appendFixed(row, t, 2);
  row += ',';
  appendFixed(row, ppg, 3);
  row += ',';
  appendTriple(row, acc);
  appendTriple(row, gyro);
  appendTriple(row, mag);
  row += code.toUtf8();
  row += '\n';
  return row;
}

QByteArray hrRow(double rowTime, const QString& heartRateText) {
  QByteArray row;
  // Time has no decimals here, against two in the raw and counts rows.
  appendFixed(row, rowTime, 0);
  row += ',' + heartRateText.toUtf8() + '\n';
  return row;
}

// An empty span gives a row holding only the time.
QByteArray hrvRow(double rowTime, std::span<const double> values) {
  QByteArray row;
  row.reserve(256);
  appendFixed(row, rowTime, 0);
  for (double v : values) {
    row += ',';
    appendFixed(row, v, 1);
  }
  row += '\n';
  return row;
}

// Suffixes are tried from 1 upward, and the first one for which no name of the set exists is
// returned; an empty set gives 1. If only HR_X.csv of the set exists, 1 is in use, so 2 is
// returned when none of the _2 names exist.
int freeRunSuffix(const QString& folder, const std::vector<RunFileName>& names) {
  for (int suffix = 1;; ++suffix) {
    bool inUse = false;
    for (const RunFileName& n : names) {
      if (QFileInfo::exists(folder + QLatin1Char('/') + runFileName(n, suffix))) inUse = true;
    }
    if (!inUse) return suffix;
  }
}

QString runFileName(const RunFileName& name, int suffix) {
  // A suffix of 1 or less means the plain name; stem HR_X with suffix 3 gives HR_X_3 plus the
  // extension.
  if (suffix <= 1) return name.stem + name.extension;
  return name.stem + QLatin1Char('_') + QString::number(suffix) + name.extension;
}

QByteArray countsRow(double t, double counts) {
  QByteArray row;
  appendFixed(row, t, 2);
  row += ',';
  appendFixed(row, counts, 3);
  row += '\n';
  return row;
}

QString countsFileName(const QString& rawName) {
  QString name = rawName;
  const qsizetype at = name.indexOf(QLatin1String("_raw_"));
  // Only the first "_raw_" (five characters) is replaced; a name without it comes back unchanged.
  if (at >= 0) name.replace(at, 5, QStringLiteral("_counts_"));
  return name;
}

QString sidecarFileName(const QString& rawName) {
  QString name = rawName;
  // "a.CSV" becomes "a.json", but "a.txt" becomes "a.txt.json".
  if (name.endsWith(QLatin1String(".csv"), Qt::CaseInsensitive)) name.chop(4);
  return name + QStringLiteral(".json");
}

bool RecordingFile::open(const QString& folderPath, const QString& name) {
  // Closing an earlier file can itself record a failure, so the error and flags are reset only
  // after it.
  close();
  error_.clear();
  failed_ = false;
  opened_ = false;
  name_ = name;
  // The stored path joins with "/" whatever the platform's separator is.
  path_ = folderPath + QLatin1Char('/') + name;
  file_ = std::make_unique<QFile>(path_);
  // Binary append: lines end with one line feed on every platform.
  if (!file_->open(QIODevice::WriteOnly | QIODevice::Append)) {
    return fail(QStringLiteral("cannot open %1: %2").arg(path_, file_->errorString()));
  }
  opened_ = true;
  return true;
}

bool RecordingFile::write(const QByteArray& bytes) {
  if (!isOpen() || failed_) return false;
  // A short write counts as a failure, just like an error.
  if (file_->write(bytes) != bytes.size()) {
    return fail(QStringLiteral("cannot write %1: %2").arg(path_, file_->errorString()));
  }
  return true;
}

bool RecordingFile::flush() {
  if (!isOpen() || failed_) return false;
  if (!file_->flush()) {
    return fail(QStringLiteral("cannot write %1: %2").arg(path_, file_->errorString()));
  }
  return true;
}

void RecordingFile::close() {
  if (!isOpen()) return;
  flush();
  // From here isOpen() is false, while wasOpened() keeps its value until the next open().
  file_->close();
  if (!failed_ && !QFileInfo::exists(path_)) {
    fail(QStringLiteral("%1 no longer exists (was its folder removed?)").arg(path_));
  }
}

bool RecordingFile::fail(const QString& what) {
  // The first failure is the one worth reporting; later ones follow from it.
  if (!failed_) error_ = what;
  failed_ = true;
  // Always false, so callers can return fail(...) as their own result.
  return false;
}

double checkFileSize(const QString& path) {
  const QFileInfo info(path);
  if (!info.exists()) {
    diag(QStringLiteral("파일 크기 확인 중 오류 발생: ") +
         QStringLiteral("cannot read the length of %1").arg(path));
    return 0;
  }
  // 1048576 is 1024 × 1024, so 3145728 bytes give 3.0.
  return static_cast<double>(info.size()) / 1048576.0;
}

}  // namespace recording
