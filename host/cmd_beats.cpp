// senvix_ppg beats RAW_CSV and senvix_ppg hrv --recording RAW_CSV: beat-to-beat analysis of
// a recording. Every pulse with its inter-beat interval, quality and event code; standard HRV
// for the whole recording and per event code.

#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <cstdio>
#include <optional>
#include <string>

#include "algorithm/decimal.h"
#include "analysis/beat_analysis.h"
#include "cmd_beats.h"
#include "command.h"

namespace {

// Status 1 is for a file that cannot be read or written, 2 for bad usage or input, as the help
// texts state.
constexpr int kFailed = 1;
constexpr int kBadInput = 2;

// `to` lets the same text go to stdout for --help (status 0) or to stderr after a usage error.
void printBeatsUsage(std::FILE* to) {
  std::fputs(
      "Usage: senvix_ppg beats RAW_CSV [--out FILE]\n\n"
      "Finds every pulse of a recording and writes CSV 'time_s,ibi_ms,quality,event': the\n"
      "beat time (seconds, 3 decimals), the interval from the previous beat (ms, 1 decimal,\n"
      "empty for the first beat and for an extra beat left out of the intervals), the quality\n"
      "(ok, corrected, motion, artefact) and the raw file's event code at that time.\n"
      "It analyses the run's unconditioned PPG (Senvix_counts_*.csv beside RAW_CSV) when it is\n"
      "there, otherwise the raw file's PPG column with the conditioning lag removed; standard\n"
      "error names the signal used.\n\n"
      "  --out FILE   write the CSV to FILE instead of standard output\n"
      "  -h, --help   print this help\n\n"
      "Exit status: 0 done, 1 a file cannot be read or written, 2 bad usage or input (not a\n"
      "raw recording, a broken row, fewer than two beats).\n",
      to);
}

void printHrvUsage(std::FILE* to) {
  std::fputs(
      "Usage: senvix_ppg hrv --recording RAW_CSV [--json]\n\n"
      "Standard HRV of a recording from its beat-to-beat intervals (see 'beats'): mean NN,\n"
      "SDNN, RMSSD, pNN50, mean HR; VLF, LF, HF power (ms^2, Welch's method on the intervals\n"
      "resampled at 4 Hz) and LF/HF; Poincare SD1 and SD2. Once for the whole recording and\n"
      "once per event code, pooled over that code's segments (an interval that crosses a\n"
      "segment boundary is left out). Intervals touching a motion or artefact beat are\n"
      "excluded; a part with more than 5 % excluded is marked unreliable. Shorter than 60 s\n"
      "(time domain, HF, SD1/SD2), 120 s (LF, LF/HF) or 300 s (VLF) gives 'too short'.\n\n"
      "  --json       JSON instead of text (keys in snake_case)\n\n"
      "Exit status: 0 done, 1 the file cannot be read, 2 bad usage or input.\n",
      to);
}

// Filled by load(): the signal taken from the recording, and the beats found in it.
struct Loaded {
  analysis::RecordingSignal signal;
  std::vector<analysis::RecordedBeat> beats;
};

// 0 when loaded; otherwise the exit status, with the message printed.
int load(const char* command, const QString& path, Loaded* out) {
  // An unreadable path gives status 1, unlike a parse failure, which gives 2. An empty path, such
  // as hrv without --recording, ends here as "cannot read ''".
  if (!QFileInfo(path).isFile() || !QFileInfo(path).isReadable()) {
    std::fprintf(stderr, "senvix_ppg %s: cannot read '%s'\n", command, qPrintable(path));
    return kFailed;
  }
  QString error;
  if (!analysis::loadRecordingSignal(path, &out->signal, &error)) {
    std::fprintf(stderr, "senvix_ppg %s: %s\n", command, qPrintable(error));
    return kBadInput;
  }
  // Only beats not marked removed form the chain of intervals, and at least two are needed for one
  // interval. For example, three beats with two removed give a chain of 1 and status 2.
  out->beats = analysis::analyseBeats(out->signal);
  int chain = 0;
  for (const auto& b : out->beats) chain += b.beat.removed ? 0 : 1;
  if (chain < 2) {
    std::fprintf(stderr, "senvix_ppg %s: fewer than two beats found in %s\n", command,
                 qPrintable(out->signal.description));
    return kBadInput;
  }
  return 0;
}

// Writes one row per beat, removed beats included. A NaN interval leaves the ibi_ms field empty,
// so the first beat's row reads like "12.345,,ok,0".
std::string beatsCsv(const std::vector<analysis::RecordedBeat>& beats) {
  std::string csv = "time_s,ibi_ms,quality,event\n";
  for (const auto& b : beats) {
    csv += decimal::formatFixed(b.beat.time, 3);
    csv += ',';
    if (!std::isnan(b.ibiMs)) csv += decimal::formatFixed(b.ibiMs, 1);
    csv += ',';
    csv += analysis::qualityName(b.beat.quality);
    csv += ',';
    csv += std::to_string(b.event);
    csv += '\n';
  }
  return csv;
}

int runBeats(const QStringList& args, int, char**) {
  QString path, out;
  // Arguments are handled left to right, so an error before --help returns first. A repeated --out
  // keeps the last FILE.
  for (qsizetype i = 0; i < args.size(); ++i) {
    const QString& a = args[i];
    if (a == "-h" || a == "--help") {
      printBeatsUsage(stdout);
      return 0;
    }
    if (a == "--out") {
      if (i + 1 >= args.size()) {
        std::fprintf(stderr, "senvix_ppg beats: --out needs a FILE\n");
        return kBadInput;
      }
      out = args[++i];
    } else if (a.startsWith('-')) {
      std::fprintf(stderr, "senvix_ppg beats: unknown option '%s'\n", qPrintable(a));
      printBeatsUsage(stderr);
      return kBadInput;
    } else if (!path.isEmpty()) {
      std::fprintf(stderr, "senvix_ppg beats: only one RAW_CSV can be given\n");
      return kBadInput;
    } else {
      path = a;
    }
  }
  if (path.isEmpty()) {
    printBeatsUsage(stderr);
    return kBadInput;
  }
  Loaded loaded;
  if (const int status = load("beats", path, &loaded); status != 0) return status;
  // The signal description goes to stderr, so stdout carries only the CSV.
  std::fprintf(stderr, "senvix_ppg beats: signal: %s\n", qPrintable(loaded.signal.description));
  const std::string csv = beatsCsv(loaded.beats);
  if (out.isEmpty()) {
    std::fwrite(csv.data(), 1, csv.size(), stdout);
    std::fflush(stdout);
    return 0;
  }
  QFile file(out);
  // The file is truncated first. A short write or a failed flush is reported like a failed open,
  // with status 1.
  if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) ||
      file.write(csv.data(), static_cast<qint64>(csv.size())) != static_cast<qint64>(csv.size()) ||
      !file.flush()) {
    std::fprintf(stderr, "senvix_ppg beats: cannot write '%s': %s\n", qPrintable(out),
                 qPrintable(file.errorString()));
    return kFailed;
  }
  return 0;
}

// `field` points to one optional member of HrvResult, so one table drives both the JSON and the
// text output; `decimals` is that metric's rounding.
struct MetricRow {
  const char* key;
  const char* label;
  std::optional<double> analysis::HrvResult::*field;
  int decimals;
};

// This order sets the order of the text lines. In JSON, QJsonObject sorts the keys anyway.
const MetricRow kMetrics[] = {
    {"mean_nn_ms", "Mean NN (ms)", &analysis::HrvResult::meanNn, 1},
    {"sdnn_ms", "SDNN (ms)", &analysis::HrvResult::sdnn, 1},
    {"rmssd_ms", "RMSSD (ms)", &analysis::HrvResult::rmssd, 1},
    {"pnn50_percent", "pNN50 (%)", &analysis::HrvResult::pnn50, 1},
    {"mean_hr_bpm", "Mean HR (bpm)", &analysis::HrvResult::meanHr, 1},
    {"vlf_ms2", "VLF (ms^2)", &analysis::HrvResult::vlf, 1},
    {"lf_ms2", "LF (ms^2)", &analysis::HrvResult::lf, 1},
    {"hf_ms2", "HF (ms^2)", &analysis::HrvResult::hf, 1},
    {"lf_hf", "LF/HF", &analysis::HrvResult::lfHf, 3},
    {"sd1_ms", "SD1 (ms)", &analysis::HrvResult::sd1, 1},
    {"sd2_ms", "SD2 (ms)", &analysis::HrvResult::sd2, 1},
};

// Each metric is either a rounded number or the string "too short", so a JSON reader must accept
// both types under the same key.
QJsonObject hrvJson(const analysis::HrvResult& r) {
  QJsonObject o;
  o["duration_s"] = decimal::roundTo(r.durationS, 1);
  o["intervals"] = r.intervals;
  o["excluded"] = r.excluded;
  // excludedShare is a fraction, so 0.05 is written as 5.0.
  o["excluded_percent"] = decimal::roundTo(100.0 * r.excludedShare, 1);
  o["unreliable"] = r.unreliable;
  for (const MetricRow& m : kMetrics) {
    const std::optional<double>& v = r.*(m.field);
    o[m.key] = v ? QJsonValue(decimal::roundTo(*v, m.decimals)) : QJsonValue("too short");
  }
  return o;
}

std::string hrvText(const char* title, const analysis::HrvResult& r) {
  std::string s = title;
  s += ": " + decimal::formatFixed(r.durationS, 1) + " s, " + std::to_string(r.intervals) +
       " intervals, " + decimal::formatFixed(100.0 * r.excludedShare, 1) + " % excluded";
  if (r.unreliable) s += " - unreliable (more than 5 % excluded)";
  s += '\n';
  for (const MetricRow& m : kMetrics) {
    const std::optional<double>& v = r.*(m.field);
    std::string label = m.label;
    // Pads each label to 16 columns so the values line up. resize() would cut a longer label, but
    // every label here is shorter.
    label.resize(16, ' ');
    s +=
        "  " + label + (v ? decimal::formatFixed(*v, m.decimals) : std::string("too short")) + '\n';
  }
  return s;
}

}  // namespace

int runHrvRecording(const QStringList& args) {
  QString path;
  bool json = false;
  // --json may come anywhere. --recording must be followed by a path and may be given only once.
  // Any other argument is an error with status 2.
  for (qsizetype i = 0; i < args.size(); ++i) {
    const QString& a = args[i];
    if (a == "-h" || a == "--help") {
      printHrvUsage(stdout);
      return 0;
    }
    if (a == "--json") {
      json = true;
    } else if (a == "--recording") {
      if (i + 1 >= args.size() || !path.isEmpty()) {
        std::fprintf(stderr, "senvix_ppg hrv: --recording needs one RAW_CSV\n");
        return kBadInput;
      }
      path = args[++i];
    } else {
      std::fprintf(stderr, "senvix_ppg hrv: '%s' does not go with --recording\n", qPrintable(a));
      printHrvUsage(stderr);
      return kBadInput;
    }
  }
  Loaded loaded;
  if (const int status = load("hrv", path, &loaded); status != 0) return status;
  const analysis::RecordingHrv hrv = analysis::recordingHrv(loaded.signal, loaded.beats);
  // `counts` is indexed by the integer value of BeatQuality. The text output reads indices 0 to 3
  // as ok, corrected, motion and artefact; the JSON keys come from qualityName for the same
  // indices.
  int counts[4] = {0, 0, 0, 0};
  for (const auto& b : loaded.beats) ++counts[static_cast<int>(b.beat.quality)];

  std::string out;
  if (json) {
    QJsonObject root;
    root["recording"] = QFileInfo(path).fileName();
    root["signal"] = loaded.signal.description;
    QJsonObject beats;
    beats["total"] = static_cast<int>(loaded.beats.size());
    for (int q = 0; q < 4; ++q) {
      beats[QString::fromUtf8(
          analysis::qualityName(static_cast<analysis::BeatQuality>(q)).data())] = counts[q];
    }
    root["beats"] = beats;
    root["whole"] = hrvJson(hrv.whole);
    QJsonArray events;
    for (const analysis::EventHrv& e : hrv.events) {
      QJsonObject o = hrvJson(e.hrv);
      // The event code is written as a string and the segment count as a number.
      o["event"] = QString::number(e.code);
      o["segments"] = e.segments;
      events.append(o);
    }
    root["events"] = events;
    out = QJsonDocument(root).toJson(QJsonDocument::Indented).toStdString();
  } else {
    out = "Recording: " + QFileInfo(path).fileName().toStdString() + '\n';
    out += "Signal: " + loaded.signal.description.toStdString() + '\n';
    out += "Beats: " + std::to_string(loaded.beats.size()) + " (ok " + std::to_string(counts[0]) +
           ", corrected " + std::to_string(counts[1]) + ", motion " + std::to_string(counts[2]) +
           ", artefact " + std::to_string(counts[3]) + ")\n\n";
    out += hrvText("Whole recording", hrv.whole);
    for (const analysis::EventHrv& e : hrv.events) {
      // Gives for example "Event 3 (1 segment)" or "Event 3 (2 segments)".
      const std::string title = "Event " + std::to_string(e.code) + " (" +
                                std::to_string(e.segments) +
                                (e.segments == 1 ? " segment)" : " segments)");
      out += '\n' + hrvText(title.c_str(), e.hrv);
    }
  }
  // The whole report is written with one call once it is complete, so a failure above leaves
  // stdout empty.
  std::fwrite(out.data(), 1, out.size(), stdout);
  std::fflush(stdout);
  return 0;
}

namespace {
// Only `beats` is registered here; runHrvRecording is exported without a registration of its own.
const CommandRegistration registration(HostCommand{
    QStringLiteral("beats"), QStringLiteral("beats RAW_CSV [--out FILE]"),
    QStringLiteral("every pulse of a recording: time, interval, quality, event, as CSV"),
    runBeats});
}  // namespace
