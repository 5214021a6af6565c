/*
 * Loads one run from disk into a Recording. The raw file is read first and strictly, because the
 * counts reader checks its rows against the raw rows. Next comes an optional JSON sidecar beside
 * it, then the counts, HR and HRV companions, each named by the sidecar or else guessed from the
 * raw file's name. Each reader fills the Recording it is given and reports the first problem
 * through `error`, which makes readRecording return nothing. A missing sidecar, an absent guessed
 * companion and a file whose SHA-256 differs from the sidecar's go to `notes` instead.
 */
#include "export/recording_reader.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

#include <cmath>
#include <limits>

#include "measurement/recording_files.h"

namespace recording {

namespace {

// The lines of a whole text file, without line feeds. A file that does not end with a line
// feed ends in a row cut short.
bool readLines(const QString& path, QStringList* lines, QString* error) {
  QFile f(path);
  if (!f.open(QIODevice::ReadOnly)) {
    *error = QStringLiteral("cannot read %1: %2").arg(path, f.errorString());
    return false;
  }
  const QByteArray bytes = f.readAll();
  // The check is made on the bytes before decoding. An empty file passes and gives no lines; any
  // other file must end in a line feed.
  if (!bytes.isEmpty() && !bytes.endsWith('\n')) {
    *error = QStringLiteral("%1: the last row is truncated (no line feed at its end)").arg(path);
    return false;
  }
  *lines = QString::fromUtf8(bytes).split(QLatin1Char('\n'));
  // Splitting text that ends in a line feed leaves one empty last element, e.g. "a\nb\n" gives a,
  // b and "". Dropping it keeps only real rows, and an empty file ends with no lines at all.
  if (!lines->isEmpty()) lines->removeLast();
  return true;
}

// The exact text NaN is accepted as a missing value. Any other text must convert to a finite
// double, so infinities, other non-numbers and empty fields are refused.
bool parseNumber(const QString& text, double* out) {
  if (text == QLatin1String("NaN")) {
    *out = std::numeric_limits<double>::quiet_NaN();
    return true;
  }
  bool ok = false;
  *out = text.toDouble(&ok);
  return ok && std::isfinite(*out);
}

// Trailing spaces after the stamp are allowed. A stamp with the right digits but no real date,
// such as month 13, fails QDateTime parsing and gives none.
std::optional<QDateTime> recordTimeOf(const QString& line) {
  static const QRegularExpression re(QStringLiteral(R"(^Record Time,(\d{8}_\d{6}) *$)"));
  const auto m = re.match(line);
  if (!m.hasMatch()) return std::nullopt;
  QDateTime t = QDateTime::fromString(m.captured(1), QStringLiteral("yyyyMMdd_HHmmss"));
  if (!t.isValid()) return std::nullopt;
  return t;
}

// Only the file name, not the folder, goes into row messages, and `line` is 1-based.
QString rowError(const QString& path, int line, const QString& what) {
  return QStringLiteral("%1, line %2: %3").arg(QFileInfo(path).fileName()).arg(line).arg(what);
}

bool readRaw(const QString& path, Recording* r, QString* error) {
  QStringList lines;
  if (!readLines(path, &lines, error)) return false;
  // lines.value gives an empty string past the end, so a file with fewer than two lines fails this
  // check instead of reading out of range.
  const std::optional<QDateTime> stamp = recordTimeOf(lines.value(0));
  if (!stamp || lines.value(1) != QLatin1String(kRawHeader)) {
    *error = QStringLiteral(
                 "%1 is not a Senvix raw recording (its first lines are not \"Record Time,...\" "
                 "and the raw header)")
                 .arg(path);
    return false;
  }
  r->recordTime = *stamp;
  r->raw.reserve(static_cast<std::size_t>(lines.size()));
  // Data starts on the third line. i - 2 is the row's position among data rows, and lineNo is the
  // 1-based line for messages.
  for (qsizetype i = 2; i < lines.size(); ++i) {
    const int lineNo = static_cast<int>(i + 1);
    const QStringList f = lines[i].split(QLatin1Char(','));
    if (f.size() != 12) {
      *error = rowError(path, lineNo, QStringLiteral("%1 fields instead of 12").arg(f.size()));
      return false;
    }
    RawRow row;
    bool ok = parseNumber(f[0], &row.t) && parseNumber(f[1], &row.ppg);
    for (int k = 0; k < 9 && ok; ++k) ok = parseNumber(f[2 + k], &row.motion[k]);
    bool codeOk = false;
    // The last field must be an integer but is stored as its original text, so a sign or leading
    // zeros survive.
    f[11].toLongLong(&codeOk);
    if (!ok || !codeOk) {
      *error = rowError(path, lineNo, QStringLiteral("a field is not a number"));
      return false;
    }
    const qsizetype index = i - 2;
    // Row n must lie within 4 ms of n × 0.02 s: row 50 accepts 0.996 to 1.004 and refuses 1.005,
    // so a dropped or repeated row stops the read.
    if (std::abs(row.t - static_cast<double>(index) * 0.02) > 0.004) {
      *error =
          rowError(path, lineNo, QStringLiteral("time %1 breaks the 0.02 s row clock").arg(f[0]));
      return false;
    }
    row.code = f[11];
    r->raw.push_back(row);
  }
  // A file holding only its two header lines is refused, which also keeps durationSeconds above
  // zero.
  if (r->raw.empty()) {
    *error = QStringLiteral("%1 holds no data rows").arg(path);
    return false;
  }
  return true;
}

// Needs readRaw to have filled r->raw. The counts file must have exactly one row per raw row, and
// each row's time must be the same double as that raw row's time.
bool readCounts(const QString& path, Recording* r, QString* error) {
  QStringList lines;
  if (!readLines(path, &lines, error)) return false;
  if (!recordTimeOf(lines.value(0)) || lines.value(1) != QLatin1String(kCountsHeader)) {
    *error = QStringLiteral("%1 is not a counts file (wrong first lines)").arg(path);
    return false;
  }
  if (lines.size() - 2 != static_cast<qsizetype>(r->raw.size())) {
    *error = QStringLiteral("%1 holds %2 rows, the raw file %3")
                 .arg(path)
                 .arg(lines.size() - 2)
                 .arg(r->raw.size());
    return false;
  }
  r->counts.reserve(r->raw.size());
  for (qsizetype i = 2; i < lines.size(); ++i) {
    const QStringList f = lines[i].split(QLatin1Char(','));
    double t = 0, c = 0;
    if (f.size() != 2 || !parseNumber(f[0], &t) || !parseNumber(f[1], &c) ||
        t != r->raw[static_cast<std::size_t>(i - 2)].t) {
      *error =
          rowError(path, static_cast<int>(i + 1), QStringLiteral("not aligned with the raw row"));
      return false;
    }
    r->counts.push_back(c);
  }
  return true;
}

// HR rows are not matched against raw rows: any number of them, at any times, is accepted. The
// record-time line is checked only for its form.
bool readHr(const QString& path, Recording* r, QString* error) {
  QStringList lines;
  if (!readLines(path, &lines, error)) return false;
  if (!recordTimeOf(lines.value(0)) || lines.value(1) != QLatin1String(kHrHeader)) {
    *error = QStringLiteral("%1 is not an HR file (wrong first lines)").arg(path);
    return false;
  }
  for (qsizetype i = 2; i < lines.size(); ++i) {
    const QStringList f = lines[i].split(QLatin1Char(','));
    HrRow row;
    if (f.size() != 2 || !parseNumber(f[0], &row.t) || !parseNumber(f[1], &row.bpm)) {
      *error = rowError(path, static_cast<int>(i + 1), QStringLiteral("malformed HR row"));
      return false;
    }
    r->hr.push_back(row);
  }
  return true;
}

// The HRV file has one header line and no record-time line, and only its last row is read. Field 0
// is skipped and the next 27 become lastHrv. A file with only the header succeeds and leaves
// lastHrv empty.
bool readHrv(const QString& path, Recording* r, QString* error) {
  QStringList lines;
  if (!readLines(path, &lines, error)) return false;
  if (lines.value(0) != QLatin1String(kHrvHeader)) {
    *error = QStringLiteral("%1 is not an HRV file (wrong header)").arg(path);
    return false;
  }
  if (lines.size() < 2) return true;
  const QStringList f = lines.last().split(QLatin1Char(','));
  if (f.size() != 28) {
    *error = rowError(path, static_cast<int>(lines.size()), QStringLiteral("malformed HRV row"));
    return false;
  }
  for (int k = 1; k < 28; ++k) {
    double v = 0;
    if (!parseNumber(f[k], &v)) {
      *error = rowError(path, static_cast<int>(lines.size()), QStringLiteral("malformed HRV row"));
      return false;
    }
    r->lastHrv.push_back(v);
  }
  return true;
}

using Reader = bool (*)(const QString&, Recording*, QString*);

// A companion the sidecar names must be there; one only guessed from the raw name may not.
bool readCompanion(const Recording& r, const QString& named, const QString& guessed,
                   const QString& what, Reader read, Recording* out, QString* error,
                   QStringList* notes) {
  // A name from the sidecar wins over the guess, and an empty guess (no stamp in the raw name)
  // counts as missing. Sidecar-named and missing is an error; guessed and missing is a note and
  // success.
  const QString name = named.isEmpty() ? guessed : named;
  const QString path = QDir(r.folder).filePath(name);
  if (name.isEmpty() || !QFileInfo::exists(path)) {
    if (!named.isEmpty()) {
      *error = QStringLiteral("the sidecar names %1, which is missing").arg(path);
      return false;
    }
    notes->append(QStringLiteral("no %1 file (%2): left out").arg(what, path));
    return true;
  }
  return read(path, out, error);
}

}  // namespace

QDateTime Recording::startTime() const {
  return sidecar ? sidecar->startTime : recordTime;
}

QString Recording::eventDescription(const QString& code) const {
  if (!sidecar) return {};
  // The first entry whose code matches wins; an unknown code gives an empty string.
  for (const auto& [c, d] : sidecar->events) {
    if (c == code) return d;
  }
  return {};
}

std::optional<Recording> readRecording(const QString& rawPath, QString* error, QStringList* notes) {
  const QFileInfo info(rawPath);
  if (!info.isFile()) {
    *error = QStringLiteral("%1 does not exist").arg(rawPath);
    return std::nullopt;
  }
  Recording r;
  r.rawPath = info.absoluteFilePath();
  r.folder = info.absolutePath();
  // The raw file must be read before any companion because readCounts compares against r.raw.
  if (!readRaw(r.rawPath, &r, error)) return std::nullopt;

  const QString sidecarPath = QDir(r.folder).filePath(sidecarFileName(info.fileName()));
  if (QFileInfo::exists(sidecarPath)) {
    QFile f(sidecarPath);
    if (!f.open(QIODevice::ReadOnly)) {
      *error = QStringLiteral("cannot read %1: %2").arg(sidecarPath, f.errorString());
      return std::nullopt;
    }
    QString why;
    // A sidecar that exists but cannot be opened or parsed fails the whole read; only its absence
    // is tolerated.
    r.sidecar = RunSidecar::fromJson(f.readAll(), &why);
    if (!r.sidecar) {
      *error = QStringLiteral("%1: %2").arg(sidecarPath, why);
      return std::nullopt;
    }
  } else {
    notes->append(
        QStringLiteral(
            "no sidecar (%1): start time from the raw file, events by code only, filter state "
            "unknown (taken as on), no gaps")
            .arg(sidecarPath));
  }

  // Without a sidecar the companions carry the raw file's stamp (and suffix).
  const QString stamp = info.completeBaseName().section(QStringLiteral("_raw_"), 1);
  // Without a sidecar, `named` is all empty, so every companion falls back to a guess. For a raw
  // base name run_raw_A1 the HR and HRV guesses are HR_A1.csv and HRV_A1.csv. A base name without
  // _raw_ gives an empty stamp and no guess.
  const RunFileNames named = r.sidecar ? r.sidecar->files : RunFileNames{};
  // The || chain stops at the first failing companion, so later ones are not read and `error`
  // describes that first failure.
  if (!readCompanion(r, named.counts, countsFileName(info.fileName()), QStringLiteral("counts"),
                     readCounts, &r, error, notes) ||
      !readCompanion(r, named.hr, stamp.isEmpty() ? QString() : "HR_" + stamp + ".csv",
                     QStringLiteral("HR"), readHr, &r, error, notes) ||
      !readCompanion(r, named.hrv, stamp.isEmpty() ? QString() : "HRV_" + stamp + ".csv",
                     QStringLiteral("HRV"), readHrv, &r, error, notes)) {
    return std::nullopt;
  }
  // A file changed since the run stopped is still read, but the reader is told.
  if (r.sidecar) {
    // Only files listed in the sidecar's hash map that still exist are checked. A mismatch adds a
    // note, and the data already read is kept.
    for (auto it = r.sidecar->sha256.cbegin(); it != r.sidecar->sha256.cend(); ++it) {
      const QString path = QDir(r.folder).filePath(it.key());
      if (QFileInfo::exists(path) && sha256OfFile(path) != it.value()) {
        notes->append(QStringLiteral("%1 has changed since the run (its SHA-256 differs from the "
                                     "sidecar's)")
                          .arg(path));
      }
    }
  }
  return r;
}

}  // namespace recording
