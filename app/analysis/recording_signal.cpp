/*
 * Loads a recorded run's PPG and places it on its true time axis for beat detection. It reads the
 * raw CSV first. It then reads the JSON sidecar named after it, when one exists. If the matching
 * counts CSV exists, it supplies the signal; otherwise the raw PPG column is cut into pieces by
 * the sidecar's filter intervals. Conditioned stretches are moved earlier by the sidecar's lag.
 * The result also gets the spans where beats cannot be seen: sidecar gaps, seams between pieces,
 * NaN samples and long zero runs. The file readers keep each text file's bytes alive, because the
 * lines are views into them.
 */
#include "analysis/recording_signal.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <charconv>
#include <cmath>
#include <string_view>

#include "measurement/recording_files.h"
#include "measurement/resampling.h"

namespace analysis {
namespace {

// Matches kRowSeconds (0.02 s); it groups rows into seconds of motion and sets the minimum zero
// run, 25 rows (0.5 s).
constexpr int kRowsPerSecond = 50;
constexpr char kCountsHeader[] = "Time (seconds),PPG (counts)";

// Accepts only the exact text "NaN" or a whole number with no leftover characters. A leading '+'
// is removed first because std::from_chars rejects it, so "+" alone ends up empty and is refused.
bool parseNumber(std::string_view s, double* v) {
  if (s == "NaN") {
    *v = std::nan("");
    return true;
  }
  if (!s.empty() && s.front() == '+') s.remove_prefix(1);
  const auto r = std::from_chars(s.data(), s.data() + s.size(), *v);
  return r.ec == std::errc() && r.ptr == s.data() + s.size() && !s.empty();
}

// Splits on every comma with no quoting. Empty fields are kept, so "a,,b" gives three fields and
// an empty line gives one empty field.
std::vector<std::string_view> splitFields(std::string_view line) {
  std::vector<std::string_view> f;
  std::size_t pos = 0;
  while (true) {
    const std::size_t comma = line.find(',', pos);
    f.push_back(line.substr(pos, comma == std::string_view::npos ? comma : comma - pos));
    if (comma == std::string_view::npos) break;
    pos = comma + 1;
  }
  return f;
}

// Removes trailing CR and LF characters, so files with CRLF line endings compare equal to the
// headers.
std::string_view trimEnd(std::string_view s) {
  while (!s.empty() && (s.back() == '\n' || s.back() == '\r')) s.remove_suffix(1);
  return s;
}

// Lines of a small text file; false when it cannot be read.
bool readLines(const QString& path, QByteArray* bytes, std::vector<std::string_view>* lines,
               QString* error) {
  QFile f(path);
  if (!f.open(QIODevice::ReadOnly)) {
    *error = QStringLiteral("cannot read '%1': %2").arg(path, f.errorString());
    return false;
  }
  *bytes = f.readAll();
  if (bytes->startsWith("\xEF\xBB\xBF")) bytes->remove(0, 3);
  // The line views point into *bytes, so the caller must keep that array alive for as long as it
  // uses *lines.
  const std::string_view all(bytes->constData(), static_cast<std::size_t>(bytes->size()));
  std::size_t pos = 0;
  while (pos < all.size()) {
    std::size_t nl = all.find('\n', pos);
    if (nl == std::string_view::npos) nl = all.size();
    lines->push_back(trimEnd(all.substr(pos, nl - pos)));
    pos = nl + 1;
  }
  while (!lines->empty() && lines->back().empty()) lines->pop_back();
  return true;
}

QString lineError(const QString& path, std::size_t line, const QString& what) {
  return QStringLiteral("%1: line %2: %3").arg(QFileInfo(path).fileName()).arg(line).arg(what);
}

// Accepts only a file whose data row count equals the raw file's row count. Each sample then lines
// up with the raw row of the same index.
bool readCounts(const QString& path, std::size_t rows, std::vector<double>* out, QString* error) {
  QByteArray bytes;
  std::vector<std::string_view> lines;
  if (!readLines(path, &bytes, &lines, error)) return false;
  if (lines.size() < 2 || !lines[0].starts_with("Record Time,") || lines[1] != kCountsHeader) {
    *error = QStringLiteral("%1 is not a counts file of a run").arg(QFileInfo(path).fileName());
    return false;
  }
  if (lines.size() - 2 != rows) {
    *error = QStringLiteral("%1 has %2 rows, the raw file %3")
                 .arg(QFileInfo(path).fileName())
                 .arg(lines.size() - 2)
                 .arg(rows);
    return false;
  }
  out->reserve(rows);
  for (std::size_t i = 2; i < lines.size(); ++i) {
    const auto f = splitFields(lines[i]);
    double t = 0, v = 0;
    // A row's time must be within 0.006 s of its index times 0.02 s, so row 2 (the third data row)
    // must read between 0.034 and 0.046.
    if (f.size() != 2 || !parseNumber(f[0], &t) || !parseNumber(f[1], &v) ||
        std::fabs(t - static_cast<double>(i - 2) * kRowSeconds) > 0.006) {
      *error = lineError(path, i + 1, QStringLiteral("not a row of time and counts"));
      return false;
    }
    out->push_back(v);
  }
  return true;
}

// Holds the sidecar's contents. present stays false when no sidecar file exists, and the caller
// uses that to guess the signal type. lag defaults to 1.0 s.
struct Sidecar {
  bool present = false;
  double lag = 1.0;
  struct Interval {
    double start, end;
    bool conditioned;
  };
  std::vector<Interval> filter;
  std::vector<TimeSpan> gaps;
};

// A missing file is not an error; the defaults are kept. Filter intervals without start_s or end_s
// read as 0, and an unknown signal name rejects the whole sidecar.
bool readSidecar(const QString& path, Sidecar* out, QString* error) {
  QFile f(path);
  if (!f.exists()) return true;
  if (!f.open(QIODevice::ReadOnly)) {
    *error = QStringLiteral("cannot read '%1': %2").arg(path, f.errorString());
    return false;
  }
  QJsonParseError pe;
  const QJsonDocument doc = QJsonDocument::fromJson(f.readAll(), &pe);
  if (!doc.isObject()) {
    *error = QStringLiteral("%1 is not valid JSON: %2")
                 .arg(QFileInfo(path).fileName(), pe.errorString());
    return false;
  }
  const QJsonObject o = doc.object();
  out->present = true;
  if (o.contains("conditioned_lag_s")) out->lag = o.value("conditioned_lag_s").toDouble(1.0);
  for (const QJsonValue& v : o.value("filter_intervals").toArray()) {
    const QJsonObject i = v.toObject();
    const QString signal = i.value("signal").toString();
    if (signal != "conditioned" && signal != "counts") {
      *error = QStringLiteral("%1: unknown signal '%2' in filter_intervals")
                   .arg(QFileInfo(path).fileName(), signal);
      return false;
    }
    out->filter.push_back(
        {i.value("start_s").toDouble(), i.value("end_s").toDouble(), signal == "conditioned"});
  }
  for (const QJsonValue& v : o.value("gaps").toArray()) {
    const QJsonObject g = v.toObject();
    const double start = g.value("start_s").toDouble();
    out->gaps.push_back({start, start + g.value("length_s").toDouble()});
  }
  return true;
}

// Builds the path of a file next to the raw file. With an empty infix only the suffix changes.
// Otherwise every "_raw_" in the base name is replaced: "run_raw_1.csv" with "_counts_" and ".csv"
// gives "run_counts_1.csv". A name without "_raw_" gives an empty path.
QString besideRaw(const QString& rawPath, const QString& infix, const QString& suffix) {
  const QFileInfo info(rawPath);
  QString name = info.completeBaseName();
  if (!infix.isEmpty()) {
    if (!name.contains(QStringLiteral("_raw_"))) return {};
    name.replace(QStringLiteral("_raw_"), infix);
  }
  return info.dir().filePath(name + suffix);
}

// Stretches where the signal cannot show beats: NaN samples and long runs of exact zeros
// (the run's first seconds, a sensor sending nothing).
void addFlatAndNaN(const SignalPiece& p, std::vector<TimeSpan>* unusable) {
  const std::size_t n = p.samples.size();
  std::size_t i = 0;
  while (i < n) {
    const bool nan = std::isnan(p.samples[i]);
    const bool zero = p.samples[i] == 0.0;
    if (!nan && !zero) {
      ++i;
      continue;
    }
    std::size_t j = i;
    while (j < n && (nan ? std::isnan(p.samples[j]) : p.samples[j] == 0.0)) ++j;
    // A NaN run of any length counts, but a zero run needs at least 25 samples. Each span is
    // padded by 0.5 s on both sides. Example: zeros at rows 100..149 of a piece that starts at 0 s
    // give the span 1.5..3.5 s.
    if (nan || j - i >= kRowsPerSecond / 2) {
      unusable->push_back({p.startTime + static_cast<double>(i) * kRowSeconds - 0.5,
                           p.startTime + static_cast<double>(j) * kRowSeconds + 0.5});
    }
    i = j;
  }
}

}  // namespace

// Checks the two header lines, then checks every row in turn: 12 fields, numeric values, time on
// the 0.02 s grid and a whole-number event code. It stops at the first bad row. It then rejects a
// file with no rows or with PPG that is NaN throughout.
bool readRawRecording(const QString& path, RawRecording* out, QString* error) {
  QByteArray bytes;
  std::vector<std::string_view> lines;
  if (!readLines(path, &bytes, &lines, error)) return false;
  if (lines.size() < 2 || !lines[0].starts_with("Record Time,") ||
      lines[1] != recording::kRawHeader) {
    *error = QStringLiteral(
                 "%1 is not a raw recording file (its first two lines are not "
                 "'Record Time,...' and the raw header)")
                 .arg(QFileInfo(path).fileName());
    return false;
  }
  const std::size_t rows = lines.size() - 2;
  out->ppg.reserve(rows);
  out->events.reserve(rows);
  std::vector<Triple> acc;
  for (std::size_t i = 2; i < lines.size(); ++i) {
    const auto f = splitFields(lines[i]);
    if (f.size() != 12) {
      *error = lineError(path, i + 1, QStringLiteral("%1 fields, a raw row has 12").arg(f.size()));
      return false;
    }
    double v[11];
    for (int k = 0; k < 11; ++k) {
      // Field 2 (the PPG) may be non-finite, so that NaN gaps survive. All the other numeric
      // fields must be finite.
      if (!parseNumber(f[static_cast<std::size_t>(k)], &v[k]) || (k != 1 && !std::isfinite(v[k]))) {
        *error = lineError(path, i + 1,
                           QStringLiteral("field %1 '%2' is not a number")
                               .arg(k + 1)
                               .arg(QString::fromUtf8(
                                   f[static_cast<std::size_t>(k)].data(),
                                   static_cast<qsizetype>(f[static_cast<std::size_t>(k)].size()))));
        return false;
      }
    }
    const double expected = static_cast<double>(i - 2) * kRowSeconds;
    if (std::fabs(v[0] - expected) > 0.006) {
      *error = lineError(
          path, i + 1,
          QStringLiteral("time %1 where %2 was due").arg(v[0], 0, 'f', 2).arg(expected, 0, 'f', 2));
      return false;
    }
    int code = 0;
    // The twelfth field is parsed as an integer, with the same no-leftover rule as the numbers.
    const std::string_view c = f[11];
    const auto r = std::from_chars(c.data(), c.data() + c.size(), code);
    if (r.ec != std::errc() || r.ptr != c.data() + c.size() || c.empty()) {
      *error = lineError(path, i + 1, QStringLiteral("the event code is not a whole number"));
      return false;
    }
    out->ppg.push_back(v[1]);
    out->events.push_back(code);
    acc.push_back({v[2], v[3], v[4]});
    // Fields 3 to 5 are grouped 50 rows at a time into one motion level. The partial last second
    // still gets one level, so 120 rows give 3 levels (50, 50, 20 rows).
    if (acc.size() == kRowsPerSecond) {
      out->motionPerSecond.push_back(motionLevelOf(acc));
      acc.clear();
    }
  }
  if (!acc.empty()) out->motionPerSecond.push_back(motionLevelOf(acc));
  if (rows == 0) {
    *error = QStringLiteral("%1 has no rows").arg(QFileInfo(path).fileName());
    return false;
  }
  if (std::all_of(out->ppg.begin(), out->ppg.end(), [](double p) { return std::isnan(p); })) {
    *error = QStringLiteral("%1: every PPG value is NaN").arg(QFileInfo(path).fileName());
    return false;
  }
  return true;
}

double conditioningDelaySeconds(double bpm) {
  const FilterWindows w = filterWindowsForBpm(bpm);
  // A mean of n values lags by (n - 1) / 2 samples; the weighted one by its weights' centre
  // (the oldest of n values weighs 10, the newest 10 + n - 1).
  double weighted = 0, weights = 0;
  // Weights run from 10 for the oldest value to 10 + n - 1 for the newest. Example for wmaWindow
  // 3: ages 0, 1, 2 weigh 12, 11, 10, so the delay is 31 / 33 ≈ 0.94 samples.
  for (int age = 0; age < w.wmaWindow; ++age) {
    const double weight = 10.0 + (w.wmaWindow - 1 - age);
    weighted += weight * age;
    weights += weight;
  }
  const double samples = (w.maWindow - 1) / 2.0 + weighted / weights + (w.finalMaWindow - 1) / 2.0;
  return samples * kRowSeconds;
}

// The raw file must load, and a sidecar that exists must parse. A counts file is used only if its
// row count and time grid match the raw file; a mismatch is an error and there is no fallback.
bool loadRecordingSignal(const QString& rawPath, RecordingSignal* out, QString* error) {
  if (!readRawRecording(rawPath, &out->raw, error)) return false;
  const std::size_t rows = out->raw.ppg.size();
  Sidecar sidecar;
  if (!readSidecar(besideRaw(rawPath, {}, QStringLiteral(".json")), &sidecar, error)) return false;
  out->conditionedLag = sidecar.lag;

  const QString countsPath = besideRaw(rawPath, QStringLiteral("_counts_"), QStringLiteral(".csv"));
  // The counts signal is one unconditioned piece starting at 0 s, and no seams are added.
  if (!countsPath.isEmpty() && QFileInfo::exists(countsPath)) {
    SignalPiece p;
    if (!readCounts(countsPath, rows, &p.samples, error)) return false;
    out->pieces.push_back(std::move(p));
    out->description =
        QStringLiteral("unconditioned PPG counts (%1)").arg(QFileInfo(countsPath).fileName());
  } else {
    std::vector<Sidecar::Interval> intervals = sidecar.filter;
    const double end = static_cast<double>(rows) * kRowSeconds;
    if (intervals.empty()) {
      // Without a sidecar the default filter state is assumed, unless the values cannot be
      // conditioned PPG: that is scaled to [-1, 1] before it is smoothed.
      bool counts = false;
      // This test runs only when there is no sidecar at all. A sidecar with no intervals is taken
      // to mean conditioned PPG.
      if (!sidecar.present) {
        for (double v : out->raw.ppg) counts = counts || std::fabs(v) > 1.5;
      }
      intervals.push_back({0.0, end, !counts});
    }
    int conditioned = 0, plain = 0;
    double covered = 0;  // true time up to which samples are placed
    // Example with lag 1.0: a conditioned interval 0..10 s gives rows 0..499 shifted to -1..8.98
    // s. Rows 0..49 fall before 0 and are dropped, so the piece starts at 0 s and covered becomes
    // 9.0. A following plain interval 10..20 s then starts at 10 s.
    for (const Sidecar::Interval& iv : intervals) {
      const double shift = iv.conditioned ? sidecar.lag : 0.0;
      const auto first =
          static_cast<std::size_t>(std::max(0.0, std::round(iv.start / kRowSeconds)));
      const auto last = std::min(rows, static_cast<std::size_t>(std::round(iv.end / kRowSeconds)));
      SignalPiece p;
      p.conditioned = iv.conditioned;
      for (std::size_t r = first; r < last; ++r) {
        const double t = static_cast<double>(r) * kRowSeconds - shift;
        // Samples before time already covered by an earlier piece are skipped, so shifted pieces
        // never overlap in time.
        if (t < covered - 1e-9 || t < 0) continue;
        if (p.samples.empty()) p.startTime = t;
        p.samples.push_back(out->raw.ppg[r]);
      }
      // A piece of fewer than two samples is dropped and does not advance covered.
      if (p.samples.size() < 2) continue;
      covered = p.startTime + static_cast<double>(p.samples.size()) * kRowSeconds;
      // Every piece after the first adds a one-second unusable span centred on its start, marking
      // the seam.
      if (!out->pieces.empty()) out->unusable.push_back({p.startTime - 0.5, p.startTime + 0.5});
      (iv.conditioned ? conditioned : plain) += 1;
      out->pieces.push_back(std::move(p));
    }
    QString what;
    if (conditioned > 0 && plain > 0) {
      what = QStringLiteral(
                 "the raw file's PPG column: conditioned stretches moved back by "
                 "%1 s and the conditioning delay, unconditioned stretches as they are")
                 .arg(sidecar.lag, 0, 'f', 2);
    } else if (conditioned > 0) {
      what = QStringLiteral(
                 "the raw file's conditioned PPG column, moved back by %1 s and the "
                 "conditioning delay")
                 .arg(sidecar.lag, 0, 'f', 2);
    } else {
      what = QStringLiteral("the raw file's unconditioned PPG column");
    }
    out->description = what + (sidecar.present ? QString() : QStringLiteral(" (no sidecar)"));
  }
  // Only each gap's start is used; the span reaches 1 s on either side of it.
  for (const TimeSpan& g : sidecar.gaps) out->unusable.push_back({g.start - 1.0, g.start + 1.0});
  // This scan runs for both signal sources.
  for (const SignalPiece& p : out->pieces) addFlatAndNaN(p, &out->unusable);
  return true;
}

}  // namespace analysis
