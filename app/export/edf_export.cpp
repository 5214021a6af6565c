/*
 * Turns a recording into an EDF+ file through EDFlib. channelsOf lays the samples out as eleven
 * channels at the sample rate plus a 1 Hz heart-rate channel, each padded with NaN to whole
 * one-second data records. rangeOf picks each channel's physical range, and digitalOf maps values
 * into 16-bit samples while keeping the lowest code for NaN. annotationsOf collects events, filter
 * switches, gaps, missing rows and filled or missing heart rates, sorted by onset. exportEdf
 * checks every range before creating anything, then writes the header, records and annotations to
 * a ".part" file, which it renames over the target only when every step succeeded.
 */
#include "export/edf_export.h"

#include <QFile>
#include <QFileInfo>

#include <edflib.h>

#include <algorithm>
#include <cmath>
#include <limits>

#include "algorithm/decimal.h"

namespace edfexport {

namespace {

constexpr int kRate = recording::kSampleRateHz;
constexpr int kDigMin = -32768;  // reserved for "no data"
constexpr int kDigMax = 32767;
// A sample with no value; digitalOf turns it into kDigMin.
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

// One output signal: values holds rate samples per data record, so its length is the record count
// times rate.
struct Channel {
  const char* label;
  const char* unit;
  int rate;
  std::vector<double> values;  // NaN: no data
};

QString fixed2(double v) {
  return QString::fromStdString(decimal::formatFixed(v, 2));
}

// EDF header numbers have 8 characters: the range is widened to values that survive them,
// so the reader converts with exactly the numbers the samples were made with.
bool headerNumber(double v, bool up, double* out) {
  // Tries six decimals first and drops one at a time; rounding up for a maximum and down for a
  // minimum only ever widens the range, so every sample stays inside it. Example: 123.4567891
  // rounded up gives "123.456790" (10 characters), then "123.45679" (9), then "123.4568" (8),
  // which is taken.
  for (int d = 6; d >= 0; --d) {
    const double scale = std::pow(10.0, d);
    const double r = (up ? std::ceil(v * scale) : std::floor(v * scale)) / scale;
    const std::string text = decimal::formatFixedUnsignedZero(r, d);
    if (text.size() <= 8) {
      *out = std::stod(text);
      return true;
    }
  }
  // Reached only when even the whole number needs more than eight characters, such as 123456789;
  // exportEdf then stops before creating a file.
  return false;
}

struct Range {
  double physMin = 0, physMax = 1;
};

// EDFlib prints header numbers by cutting digits, not rounding: a nudge away from zero far
// below the last printed digit makes it print exactly the decimal text chosen above.
double forHeader(double v) {
  // The nudge is 1e-12 of the value, or 1e-12 itself below magnitude one, pushed away from zero.
  // Example: 0.3 is stored just below 0.3, so cutting digits would print 0.2999…, while the nudged
  // value prints as 0.3.
  return v == 0 ? v : v + std::copysign(std::max(std::abs(v), 1.0) * 1e-12, v);
}

bool rangeOf(const std::vector<double>& values, Range* range) {
  double lo = std::numeric_limits<double>::infinity(), hi = -lo;
  for (double v : values) {
    if (std::isnan(v)) continue;
    lo = std::min(lo, v);
    hi = std::max(hi, v);
  }
  // An empty or all-NaN channel gets the range 0 to 1, and a constant one is widened by one, so
  // the step is never zero.
  if (!std::isfinite(lo)) lo = 0, hi = 1;
  if (hi == lo) hi = lo + 1;
  // One step below the data is the digital minimum, kept for "no data".
  const double low = lo - (hi - lo) / (kDigMax - kDigMin - 1);
  // The data fill the 65534 steps from kDigMin + 1 to kDigMax, so one extra step below lo leaves
  // kDigMin free. Example: lo 0 and hi 65534 give low −1 and a step of 1, and 0 then maps to
  // −32767.
  return headerNumber(low, false, &range->physMin) && headerNumber(hi, true, &range->physMax);
}

int digitalOf(double v, const Range& range) {
  if (std::isnan(v)) return kDigMin;
  const double step = (range.physMax - range.physMin) / (kDigMax - kDigMin);
  const long long d = std::llround((v - range.physMin) / step) + kDigMin;
  // Even a value that rounds to the bottom edge stays at kDigMin + 1 or above, so only NaN reads
  // back as no data.
  return static_cast<int>(std::clamp<long long>(d, kDigMin + 1, kDigMax));
}

// EDF+ header subfields: printable ASCII without blanks.
QByteArray headerText(const QString& text) {
  QByteArray out;
  for (QChar c : text) {
    const ushort u = c.unicode();
    // Space, control characters and every UTF-16 unit beyond ASCII become '_', so a surrogate pair
    // turns into two of them.
    out += (u > 32 && u < 127) ? static_cast<char>(u) : '_';
  }
  return out;
}

// Runs of consecutive seconds or rows for which `holds` is true, as annotations.
template <class Pred>
void addRuns(std::size_t count, double unit, Pred holds, const QString& text,
             std::vector<Annotation>* out) {
  // Each maximal run becomes one annotation with onset i·unit and length (j−i)·unit, both rounded
  // to two decimals. Example: count 5, true at 1 and 2, unit 0.02 gives onset 0.02 and duration
  // 0.04.
  std::size_t i = 0;
  while (i < count) {
    if (!holds(i)) {
      ++i;
      continue;
    }
    std::size_t j = i;
    while (j < count && holds(j)) ++j;
    out->push_back({decimal::roundTo(static_cast<double>(i) * unit, 2),
                    decimal::roundTo(static_cast<double>(j - i) * unit, 2), text});
    i = j;
  }
}

std::size_t recordsOf(const recording::Recording& r) {
  // One data record per started second of rows: 120 rows at 50 per second give 3 records, the last
  // padded with 30 empty rows; no rows give 0.
  return (r.raw.size() + kRate - 1) / kRate;
}

// The HR of each whole second: the last row of that second; a missing second repeats the
// previous value (flagged in `repeated`), none before the first row.
std::vector<double> hrPerSecond(const recording::Recording& r, std::vector<bool>* repeated) {
  const std::size_t seconds = recordsOf(r);
  std::vector<double> perSecond(seconds, kNaN);
  for (const recording::HrRow& row : r.hr) {
    // Rows are placed by their rounded time, so a later row of the same second overwrites an
    // earlier one, and rows outside the records are dropped.
    const long long s = std::llround(row.t);
    if (s >= 0 && static_cast<std::size_t>(s) < seconds) perSecond[s] = row.bpm;
  }
  repeated->assign(seconds, false);
  // Running forward lets a filled second feed the next, so a whole gap repeats the last known
  // value: values at seconds 0 and 3 fill 1 and 2 with the value of second 0.
  for (std::size_t s = 1; s < seconds; ++s) {
    if (std::isnan(perSecond[s]) && !std::isnan(perSecond[s - 1])) {
      perSecond[s] = perSecond[s - 1];
      (*repeated)[s] = true;
    }
  }
  return perSecond;
}

// The channel order is fixed (0 counts, 1 conditioned PPG, 2 to 10 motion, 11 HR), and
// annotationsOf relies on indices 0 to 10 being the sample channels.
std::vector<Channel> channelsOf(const recording::Recording& r) {
  const std::size_t rows = recordsOf(r) * kRate;
  std::vector<Channel> ch;
  ch.push_back({"PPG counts", "counts", kRate, std::vector<double>(rows, kNaN)});
  ch.push_back({"PPG cond", "a.u.", kRate, std::vector<double>(rows, kNaN)});
  static const char* const labels[9] = {"ACC x",  "ACC y", "ACC z", "Gyro x", "Gyro y",
                                        "Gyro z", "Mag x", "Mag y", "Mag z"};
  static const char* const units[3] = {"m/s^2", "deg/s", "uT"};
  for (int k = 0; k < 9; ++k) {
    ch.push_back({labels[k], units[k / 3], kRate, std::vector<double>(rows, kNaN)});
  }
  for (std::size_t i = 0; i < r.raw.size(); ++i) {
    const recording::RawRow& row = r.raw[i];
    // Counts may be shorter than the rows or empty; the rows past their end stay NaN.
    if (i < r.counts.size()) ch[0].values[i] = r.counts[i];
    // Conditioned PPG is kept only where conditionedAt holds; elsewhere the sample is NaN.
    if (r.conditionedAt(row.t)) ch[1].values[i] = row.ppg;
    for (int k = 0; k < 9; ++k) ch[2 + k].values[i] = row.motion[k];
  }
  std::vector<bool> repeated;
  ch.push_back({"HR", "bpm", 1, hrPerSecond(r, &repeated)});
  return ch;
}

}  // namespace

QByteArray cutUtf8(const QString& text, int maxBytes) {
  QByteArray out;
  for (qsizetype i = 0; i < text.size();) {
    // One character: a surrogate pair stays whole.
    const qsizetype n = (text[i].isHighSurrogate() && i + 1 < text.size()) ? 2 : 1;
    const QByteArray c = text.mid(i, n).toUtf8();
    // Stops at the first character that does not fit rather than skipping it, so the result is a
    // prefix: "가나" with maxBytes 5 gives only "가" (3 bytes).
    if (out.size() + c.size() > maxBytes) break;
    out += c;
    i += n;
  }
  return out;
}

QByteArray eventAnnotationText(const QString& code, const QString& description) {
  const QByteArray head = code.toUtf8();
  // When the code leaves no room for a space and one more byte, the code is returned whole, even
  // past the limit; exportEdf cuts the text again when writing.
  if (description.isEmpty() || head.size() + 1 >= kMaxAnnotationBytes) return head;
  // Example: code "12" leaves 40 − 2 − 1 = 37 bytes for the description.
  return head + ' ' + cutUtf8(description, kMaxAnnotationBytes - static_cast<int>(head.size()) - 1);
}

std::vector<Annotation> annotationsOf(const recording::Recording& r) {
  std::vector<Annotation> out;
  // Events: each run of rows with one code other than "0".
  std::size_t i = 0;
  while (i < r.raw.size()) {
    const QString code = r.raw[i].code;
    std::size_t j = i;
    while (j < r.raw.size() && r.raw[j].code == code) ++j;
    // Runs of code "0" add nothing but still advance i past them.
    if (code != QLatin1String("0")) {
      out.push_back({r.raw[i].t, decimal::roundTo(static_cast<double>(j - i) * 0.02, 2),
                     QString::fromUtf8(eventAnnotationText(code, r.eventDescription(code)))});
    }
    i = j;
  }
  if (r.sidecar) {
    const auto& intervals = r.sidecar->filterIntervals;
    // Skips the first interval, so only each later interval's filter state becomes a moment
    // annotation.
    for (std::size_t k = 1; k < intervals.size(); ++k) {
      out.push_back(
          {intervals[k].startS, -1,
           intervals[k].conditioned ? QStringLiteral("filter on") : QStringLiteral("filter off")});
    }
    for (const recording::SidecarGap& g : r.sidecar->gaps) {
      out.push_back({g.startS, -1, QStringLiteral("gap %1 s").arg(fixed2(g.lengthS))});
    }
  }
  // Rows without data: a NaN in a channel that should hold a value, and the padding of the
  // last data record.
  const std::vector<Channel> ch = channelsOf(r);
  const std::size_t rows = recordsOf(r) * kRate;
  addRuns(
      rows, 0.02,
      [&](std::size_t row) {
        // Padding rows past the raw rows always count as no data.
        if (row >= r.raw.size()) return true;
        for (std::size_t c = 0; c < 11; ++c) {
          // The conditioned channel is expected only where the filter was on, and counts only when
          // there are any at all; a counts list shorter than the rows still flags its missing
          // tail.
          if (c == 1 && !r.conditionedAt(r.raw[row].t)) continue;
          if (c == 0 && r.counts.empty()) continue;
          if (std::isnan(ch[c].values[row])) return true;
        }
        return false;
      },
      QStringLiteral("no data"), &out);
  std::vector<bool> repeated;
  const std::vector<double> hr = hrPerSecond(r, &repeated);
  addRuns(
      hr.size(), 1.0, [&](std::size_t s) { return bool(repeated[s]); },
      QStringLiteral("HR repeated"), &out);
  addRuns(
      hr.size(), 1.0, [&](std::size_t s) { return std::isnan(hr[s]); },
      QStringLiteral("HR missing"), &out);
  // Stable, so annotations with equal onsets keep the order they were added in: events, filter
  // switches, gaps, no data, HR repeated, HR missing.
  std::stable_sort(out.begin(), out.end(),
                   [](const Annotation& a, const Annotation& b) { return a.onsetS < b.onsetS; });
  return out;
}

QString defaultEdfPath(const QString& rawPath) {
  const QFileInfo info(rawPath);
  // completeBaseName drops only the last suffix: /d/a.b.csv becomes /d/a.b.edf.
  return info.absolutePath() + QLatin1Char('/') + info.completeBaseName() + QStringLiteral(".edf");
}

bool exportEdf(const recording::Recording& r, const Options& options, QString* error) {
  const std::vector<Channel> ch = channelsOf(r);
  std::vector<Range> ranges(ch.size());
  // All ranges are checked before the file exists, so a value too large for the header fails
  // without touching the disk.
  for (std::size_t c = 0; c < ch.size(); ++c) {
    if (!rangeOf(ch[c].values, &ranges[c])) {
      *error = QStringLiteral("the values of %1 do not fit an EDF header").arg(ch[c].label);
      return false;
    }
  }
  const std::vector<Annotation> annotations = annotationsOf(r);
  const std::size_t records = recordsOf(r);

  const QString temp = options.outPath + QStringLiteral(".part");
  // A leftover .part file is removed before EDFlib creates a new one.
  QFile::remove(temp);
  const QByteArray tempName = QFile::encodeName(temp);
  const int h = edfopen_file_writeonly(tempName.constData(), EDFLIB_FILETYPE_EDFPLUS,
                                       static_cast<int>(ch.size()));
  if (h < 0) {
    *error = QStringLiteral("cannot create %1 (EDFlib error %2)").arg(temp).arg(h);
    return false;
  }
  bool ok = true;
  for (int c = 0; c < static_cast<int>(ch.size()) && ok; ++c) {
    // Chained with &&, so the first call EDFlib rejects skips the rest; the physical limits pass
    // through forHeader so that the printed header matches the rounded range.
    ok = edf_set_samplefrequency(h, c, ch[c].rate) == 0 &&
         edf_set_physical_maximum(h, c, forHeader(ranges[c].physMax)) == 0 &&
         edf_set_physical_minimum(h, c, forHeader(ranges[c].physMin)) == 0 &&
         edf_set_digital_maximum(h, c, kDigMax) == 0 &&
         edf_set_digital_minimum(h, c, kDigMin) == 0 && edf_set_label(h, c, ch[c].label) == 0 &&
         edf_set_physical_dimension(h, c, ch[c].unit) == 0;
  }
  const QDateTime start = r.startTime();
  ok = ok && edf_set_startdatetime(h, start.date().year(), start.date().month(), start.date().day(),
                                   start.time().hour(), start.time().minute(),
                                   start.time().second()) == 0;
  // "X" is the EDF+ value for an unknown subject, used when anonymizing or when there is no
  // participant id.
  QByteArray patient = "X";
  if (!options.anonymize && r.sidecar && r.sidecar->participant &&
      !r.sidecar->participant->id.isEmpty()) {
    patient = headerText(r.sidecar->participant->id);
  }
  ok = ok && edf_set_patientcode(h, patient.constData()) == 0;
  if (r.sidecar && !r.sidecar->sensorName.isEmpty()) {
    ok = ok && edf_set_equipment(h, headerText(r.sidecar->sensorName).constData()) == 0;
  }
  // Each annotation signal holds one annotation per data record.
  const std::size_t perRecord = (annotations.size() + records - 1) / records;
  // One spare signal above the per-record count, kept within 1 to 64: 250 annotations over 100
  // records need 3 per record and get 4 signals.
  ok = ok && edf_set_number_of_annotation_signals(
                 h, static_cast<int>(std::clamp<std::size_t>(perRecord + 1, 1, 64))) == 0;
  if (!ok) *error = QStringLiteral("EDFlib refused the header of %1").arg(temp);

  std::vector<int> buffer;
  for (std::size_t rec = 0; rec < records && ok; ++rec) {
    for (std::size_t c = 0; c < ch.size() && ok; ++c) {
      const std::size_t rate = static_cast<std::size_t>(ch[c].rate);
      // Resized for each channel because HR has one sample per record while the others have kRate.
      buffer.resize(rate);
      for (std::size_t k = 0; k < rate; ++k) {
        buffer[k] = digitalOf(ch[c].values[rec * rate + k], ranges[c]);
      }
      // EDFlib takes each record's samples channel by channel, in the order the channels were
      // declared.
      ok = edfwrite_digital_samples(h, buffer.data()) == 0;
    }
    if (!ok) *error = QStringLiteral("cannot write %1").arg(temp);
  }
  for (const Annotation& a : annotations) {
    if (!ok) break;
    // EDFlib takes onsets and durations in units of 0.0001 s: 12.34 s becomes 123400, and −1 still
    // marks a moment.
    const long long onset = std::llround(a.onsetS * 10000);
    const long long duration = a.durationS < 0 ? -1 : std::llround(a.durationS * 10000);
    ok = edfwrite_annotation_utf8(h, onset, duration,
                                  cutUtf8(a.text, kMaxAnnotationBytes).constData()) == 0;
    if (!ok) *error = QStringLiteral("cannot write the annotations of %1").arg(temp);
  }
  // The file is closed even after a failure; a close error only sets the message when nothing
  // failed before it, so the first error is kept.
  if (edfclose_file(h) != 0 && ok) {
    ok = false;
    *error = QStringLiteral("cannot finish %1").arg(temp);
  }
  if (ok) {
    // QFile::rename does not overwrite, so an existing output is removed first.
    QFile::remove(options.outPath);
    if (!QFile::rename(temp, options.outPath)) {
      ok = false;
      *error = QStringLiteral("cannot move %1 to %2").arg(temp, options.outPath);
    }
  }
  // Any failure removes the .part file, so no partial output remains.
  if (!ok) QFile::remove(temp);
  return ok;
}

}  // namespace edfexport
