/*
 * Converts a run's sidecar record to and from indented JSON and answers which filter state held at
 * a row time. It also writes the file through a save-and-commit step and hashes files for the
 * completion totals. toJson writes the totals only for a complete sidecar. fromJson rejects text
 * that is not an object or lacks a numeric format_version and a files object, then fills missing
 * keys with defaults. Event codes are re-sorted numerically on reading because a JSON object does
 * not keep the order they were written in.
 */
#include "measurement/run_sidecar.h"

#include <QCryptographicHash>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSaveFile>

#include <algorithm>
#include <cstdlib>

namespace recording {

namespace {

// An absent value becomes JSON null, which fromJson reads back as an open interval end.
QJsonValue optionalNumber(const std::optional<double>& v) {
  return v ? QJsonValue(*v) : QJsonValue(QJsonValue::Null);
}

// Needs a Qt-style map whose iterators offer key() and value(), as the QMap totals do.
template <class Map>
QJsonObject objectOf(const Map& map) {
  QJsonObject o;
  for (auto it = map.cbegin(); it != map.cend(); ++it) o.insert(it.key(), it.value());
  return o;
}

// ISO 8601 with the UTC offset in effect at that time, always as +hh:mm (never "Z").
QString isoWithOffset(const QDateTime& t) {
  // offsetFromUtc is in seconds: -34200 s gives 570 minutes, written as -09:30. Any seconds beyond
  // a whole minute are dropped.
  const int offset = t.offsetFromUtc();
  const int minutes = std::abs(offset) / 60;
  return t.toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss")) +
         QStringLiteral("%1%2:%3")
             .arg(offset < 0 ? '-' : '+')
             .arg(minutes / 60, 2, 10, QLatin1Char('0'))
             .arg(minutes % 60, 2, 10, QLatin1Char('0'));
}

// Event codes are decimal texts: "2" comes before "10".
bool codeLess(const QString& a, const QString& b) {
  // Numeric codes compare as numbers and come before any non-numeric code. Two non-numeric codes
  // compare as text, giving the order "2", "10", "a".
  bool okA = false, okB = false;
  const qlonglong na = a.toLongLong(&okA), nb = b.toLongLong(&okB);
  if (okA && okB) return na < nb;
  if (okA != okB) return okA;
  return a < b;
}

}  // namespace

QByteArray RunSidecar::toJson() const {
  QJsonObject o;
  o.insert("format_version", formatVersion);
  o.insert("program_version", programVersion);
  o.insert("start_time", isoWithOffset(startTime));
  o.insert("sample_rate_hz", sampleRateHz);
  o.insert("sensor", QJsonObject{{"name", sensorName}, {"id", sensorId}});
  o.insert("light_level", lightLevel);
  // An absent experiment or participant is written as null, and fromJson reads null back as
  // absent.
  o.insert("experiment", experiment ? QJsonValue(QJsonObject{{"id", experiment->id},
                                                             {"title", experiment->title}})
                                    : QJsonValue(QJsonValue::Null));
  o.insert("participant", participant ? QJsonValue(QJsonObject{{"id", participant->id},
                                                               {"gender", participant->gender},
                                                               {"age", participant->age}})
                                      : QJsonValue(QJsonValue::Null));
  o.insert("event_type", eventType);
  QJsonObject ev;
  // The list order is lost in the JSON object; fromJson restores a numeric order.
  for (const auto& [code, description] : events) ev.insert(code, description);
  o.insert("events", ev);
  QJsonArray intervals;
  for (const FilterInterval& f : filterIntervals) {
    intervals.append(QJsonObject{{"start_s", f.startS},
                                 {"end_s", optionalNumber(f.endS)},
                                 {"signal", f.conditioned ? "conditioned" : "counts"}});
  }
  o.insert("filter_intervals", intervals);
  o.insert("conditioned_lag_s", conditionedLagS);
  QJsonArray gapList;
  for (const SidecarGap& g : gaps) {
    gapList.append(QJsonObject{{"start_s", g.startS}, {"length_s", g.lengthS}});
  }
  o.insert("gaps", gapList);
  o.insert("files", QJsonObject{{"raw", files.raw},
                                {"hr", files.hr},
                                {"hrv", files.hrv},
                                {"counts", files.counts},
                                {"sidecar", files.sidecar}});
  o.insert("complete", complete);
  // These keys are written only once complete, so a sidecar of a run still recording, or of a
  // killed run, has none of them.
  if (complete) {
    o.insert("duration_s", durationS);
    o.insert("row_counts", objectOf(rowCounts));
    o.insert("event_counts", objectOf(eventCounts));
    o.insert("sha256", objectOf(sha256));
  }
  return QJsonDocument(o).toJson(QJsonDocument::Indented);
}

std::optional<RunSidecar> RunSidecar::fromJson(const QByteArray& json, QString* error) {
  QJsonParseError parseError{};
  const QJsonDocument doc = QJsonDocument::fromJson(json, &parseError);
  // Any parse error fails here, and so does a valid document whose top level is an array.
  if (parseError.error != QJsonParseError::NoError || !doc.isObject()) {
    *error = QStringLiteral("not JSON: %1").arg(parseError.errorString());
    return std::nullopt;
  }
  const QJsonObject o = doc.object();
  if (!o.value("format_version").isDouble() || !o.value("files").isObject()) {
    *error = QStringLiteral("not a recording sidecar (format_version or files missing)");
    return std::nullopt;
  }
  RunSidecar s;
  s.formatVersion = o.value("format_version").toInt();
  s.programVersion = o.value("program_version").toString();
  // Reads back the offset form isoWithOffset writes; a missing or malformed start_time fails the
  // whole read.
  s.startTime = QDateTime::fromString(o.value("start_time").toString(), Qt::ISODate);
  if (!s.startTime.isValid()) {
    *error = QStringLiteral("start_time is not an ISO 8601 time");
    return std::nullopt;
  }
  // A missing or non-number key takes the header's default: 50 Hz here, light level 2 and a lag of
  // 1 s below.
  s.sampleRateHz = o.value("sample_rate_hz").toInt(kSampleRateHz);
  const QJsonObject sensor = o.value("sensor").toObject();
  s.sensorName = sensor.value("name").toString();
  s.sensorId = sensor.value("id").toString();
  s.lightLevel = o.value("light_level").toDouble(2);
  // Only an object counts as present; null or any other value leaves the field absent.
  if (o.value("experiment").isObject()) {
    const QJsonObject e = o.value("experiment").toObject();
    s.experiment = SidecarExperiment{e.value("id").toString(), e.value("title").toString()};
  }
  if (o.value("participant").isObject()) {
    const QJsonObject p = o.value("participant").toObject();
    s.participant = SidecarParticipant{p.value("id").toString(), p.value("gender").toString(),
                                       p.value("age").toInt()};
  }
  s.eventType = o.value("event_type").toInt();
  const QJsonObject ev = o.value("events").toObject();
  // The keys come back in the object's own text order, "1", "10", "2", and are re-sorted with
  // codeLess to "1", "2", "10".
  QStringList codes = ev.keys();
  std::sort(codes.begin(), codes.end(), codeLess);
  for (const QString& c : codes) s.events.append({c, ev.value(c).toString()});
  for (const QJsonValue& v : o.value("filter_intervals").toArray()) {
    const QJsonObject f = v.toObject();
    FilterInterval fi;
    fi.startS = f.value("start_s").toDouble();
    // A null or missing end leaves the interval open.
    if (f.value("end_s").isDouble()) fi.endS = f.value("end_s").toDouble();
    // Any signal other than "counts", including a missing one, reads as conditioned.
    fi.conditioned = f.value("signal").toString() != QLatin1String("counts");
    s.filterIntervals.push_back(fi);
  }
  s.conditionedLagS = o.value("conditioned_lag_s").toDouble(kConditionedLagSeconds);
  for (const QJsonValue& v : o.value("gaps").toArray()) {
    const QJsonObject g = v.toObject();
    s.gaps.push_back({g.value("start_s").toDouble(), g.value("length_s").toDouble()});
  }
  const QJsonObject files = o.value("files").toObject();
  s.files = {files.value("raw").toString(), files.value("hr").toString(),
             files.value("hrv").toString(), files.value("counts").toString(),
             files.value("sidecar").toString()};
  // In an incomplete sidecar these keys are absent: the duration stays 0 and the three maps stay
  // empty.
  s.complete = o.value("complete").toBool();
  s.durationS = o.value("duration_s").toDouble();
  const QJsonObject rows = o.value("row_counts").toObject();
  for (auto it = rows.begin(); it != rows.end(); ++it) {
    s.rowCounts.insert(it.key(), it.value().toInteger());
  }
  const QJsonObject counts = o.value("event_counts").toObject();
  for (auto it = counts.begin(); it != counts.end(); ++it) {
    s.eventCounts.insert(it.key(), it.value().toInteger());
  }
  const QJsonObject sums = o.value("sha256").toObject();
  for (auto it = sums.begin(); it != sums.end(); ++it) {
    s.sha256.insert(it.key(), it.value().toString());
  }
  return s;
}

// Intervals are walked in list order, and the last one whose start is at or before t decides the
// state. Before any interval has started, the answer is conditioned. The 0.01 s slack lets a row
// whose computed time falls just below a start written with 2 decimals still count as inside that
// interval.
bool RunSidecar::conditionedAt(double t) const {
  bool conditioned = true;
  for (const FilterInterval& f : filterIntervals) {
    // Half a row of slack: row times are multiples of 0.02 written with 2 decimals.
    if (f.startS <= t + 0.01) conditioned = f.conditioned;
  }
  return conditioned;
}

bool writeSidecar(const QString& path, const RunSidecar& sidecar, QString* error) {
  // QSaveFile writes to a temporary file and replaces the target only on commit. On an open or
  // commit failure the previous sidecar stays in place, and error names the path and the reason.
  QSaveFile file(path);
  if (!file.open(QIODevice::WriteOnly)) {
    *error = QStringLiteral("cannot write %1: %2").arg(path, file.errorString());
    return false;
  }
  file.write(sidecar.toJson());
  if (!file.commit()) {
    *error = QStringLiteral("cannot write %1: %2").arg(path, file.errorString());
    return false;
  }
  return true;
}

QString sha256OfFile(const QString& path) {
  QFile f(path);
  // Both an unopenable file and a failed read give an empty text rather than a partial hash.
  if (!f.open(QIODevice::ReadOnly)) return {};
  QCryptographicHash hash(QCryptographicHash::Sha256);
  if (!hash.addData(&f)) return {};
  // toHex gives lower-case digits.
  return QString::fromLatin1(hash.result().toHex());
}

}  // namespace recording
