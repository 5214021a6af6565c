/*
 * Parses replay CSV text into a ReplayRecording and converts its PPG column into 16-bit counts.
 * loadReplayCsv opens the file and hands it to readReplayCsv. That function makes one pass in
 * which the first data line fixes the separator and the column count. Each later row must match
 * that count, hold finite numbers and not go back in time. toPpgCounts then either keeps the
 * values as they are or rescales them linearly.
 */
#include "bluetooth/replay_csv.h"

#include <QFile>

#include <algorithm>
#include <cmath>

namespace {

bool parseNumber(const QString& text, double* out) {
  bool ok = false;
  const double v = text.trimmed().toDouble(&ok);
  // Rejects infinities and NaN as well as non-numbers. `out` is untouched on failure.
  if (!ok || !std::isfinite(v)) return false;
  *out = v;
  return true;
}

QChar detectSeparator(const QString& line) {
  // First match in this order wins, so "1,5;2" splits on ';'. A line with none of them splits on
  // ','.
  for (QChar c : {QLatin1Char('\t'), QLatin1Char(';'), QLatin1Char(',')}) {
    if (line.contains(c)) return c;
  }
  return QLatin1Char(',');
}

}  // namespace

bool loadReplayCsv(const QString& path, ReplayRecording* out, QString* error) {
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly | QIODevice::Text)) {
    *error = QStringLiteral("%1: cannot be read (%2)").arg(path, file.errorString());
    return false;
  }
  return readReplayCsv(file, path, out, error);
}

bool readReplayCsv(QIODevice& file, const QString& name, ReplayRecording* out, QString* error) {
  ReplayRecording r;
  QChar separator;
  int columns = 0;
  int lineNumber = 0;
  while (!file.atEnd()) {
    const QString line = QString::fromUtf8(file.readLine()).trimmed();
    ++lineNumber;
    if (line.isEmpty() || line.startsWith(QLatin1Char('#'))) continue;
    // Chosen again on every line until the column count is fixed, so a header does not set the
    // data's separator.
    if (columns == 0) separator = detectSeparator(line);
    const QStringList fields = line.split(separator);
    double first = 0;
    // Only a line before any data whose first field is not a number counts as a header. A numeric
    // header would be read as data.
    if (columns == 0 && r.seconds.empty() && !parseNumber(fields[0], &first)) continue;  // header
    if (columns == 0) {
      columns = static_cast<int>(fields.size());
      // Three or four columns are rejected. More than five are accepted, but only the first five
      // are read.
      if (columns != 2 && columns < 5) {
        *error = QStringLiteral(
                     "%1:%2: expected 2 columns (time, PPG) or 5 (time, PPG, "
                     "accelerometer x, y, z), found %3")
                     .arg(name)
                     .arg(lineNumber)
                     .arg(columns);
        return false;
      }
    }
    if (fields.size() != columns) {
      *error = QStringLiteral("%1:%2: %3 columns where the file has %4")
                   .arg(name)
                   .arg(lineNumber)
                   .arg(fields.size())
                   .arg(columns);
      return false;
    }
    double v[5] = {};
    for (int i = 0; i < std::min(columns, 5); ++i) {
      if (!parseNumber(fields[i], &v[i])) {
        *error = QStringLiteral("%1:%2: '%3' is not a number")
                     .arg(name)
                     .arg(lineNumber)
                     .arg(fields[i].trimmed());
        return false;
      }
    }
    // Equal times are allowed; only a decrease fails.
    if (!r.seconds.empty() && v[0] < r.seconds.back()) {
      *error = QStringLiteral("%1:%2: time %3 goes back (previous row %4)")
                   .arg(name)
                   .arg(lineNumber)
                   .arg(v[0])
                   .arg(r.seconds.back());
      return false;
    }
    r.seconds.push_back(v[0]);
    r.ppg.push_back(v[1]);
    if (columns >= 5) r.acc.push_back(Vec3{v[2], v[3], v[4]});
  }
  if (r.seconds.empty()) {
    *error = QStringLiteral("%1: no samples").arg(name);
    return false;
  }
  *out = std::move(r);
  return true;
}

PpgCounts toPpgCounts(const std::vector<double>& ppg) {
  PpgCounts out;
  if (ppg.empty()) return out;
  const auto [lo, hi] = std::minmax_element(ppg.begin(), ppg.end());
  out.min = *lo;
  out.max = *hi;
  const bool counts = std::all_of(
      ppg.begin(), ppg.end(), [](double v) { return v >= 0 && v <= 65535 && v == std::floor(v); });
  out.counts.reserve(ppg.size());
  if (counts) {
    for (double v : ppg) out.counts.push_back(static_cast<std::uint16_t>(v));
    return out;
  }
  out.scaled = true;
  // On halves: the span between huge values of opposite sign would overflow to infinity (and
  // the highest value would read as 0). Halving is exact, so ordinary ranges are unchanged.
  const double span = out.max / 2 - out.min / 2;
  for (double v : ppg) {
    // For example, values 0 to 100.5 give a span of 50.25, so 100.5 maps to 65535 and 0 to 0.
    // All-equal values have a span of 0 and map to 32768.
    const double c = span > 0 ? (v / 2 - out.min / 2) / span * 65535.0 : 32768.0;
    out.counts.push_back(static_cast<std::uint16_t>(std::clamp(std::lround(c), 0L, 65535L)));
  }
  return out;
}
