// `beats` and `hrv --recording` on files written by real `record --fast` runs of the
// simulated sensor, on a counts file made beside a raw file, and on bad input.

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QTemporaryDir>

#include "support/measure_rig.h"
#include "support/test_support.h"

using testsupport::MeasureRig;
using testsupport::runSenvix;

namespace {

// Runs `record --fast` with seed 3 into dir plus the caller's options, and returns the path
// printed after "raw: " on stdout, or an empty string when no such line appears, which each caller
// checks with ASSERT_FALSE. The exit code uses EXPECT_EQ because googletest's fatal ASSERT macros
// only compile in functions returning void.
QString record(const QString& dir, const QStringList& extra) {
  QStringList args{"record", "--fast", "--out", dir, "--seed", "3"};
  args += extra;
  const auto r = runSenvix(args, 120000);
  EXPECT_EQ(r.exitCode, 0) << r.err.toStdString();
  for (const QString& line : r.out.split('\n')) {
    // mid(5) drops the five characters of the "raw: " prefix.
    if (line.startsWith("raw: ")) return line.mid(5);
  }
  return {};
}

// Truncate lets the counts test rewrite the same path with shorter content. A failed ASSERT_TRUE
// here returns from this helper only, so the calling test carries on.
void writeText(const QString& path, const QString& text) {
  QFile f(path);
  ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
  f.write(text.toUtf8());
}

// Tallies from one beats CSV: data rows, ok rows that carry an IBI, the mean of those IBIs in ms,
// and the set of event codes seen.
struct BeatRows {
  int rows = 0, ok = 0;
  double meanIbi = 0;
  QSet<QString> events;
};

// Checks the header and every row against the expected shape: a time with three decimals, an IBI
// that is empty or has one decimal, one of four quality words and an integer event. Only ok rows
// with an IBI enter the mean, so corrected, motion and artefact rows do not move it; with none,
// meanIbi stays 0.
BeatRows checkBeatsCsv(const QString& csv) {
  BeatRows b;
  // SkipEmptyParts drops the empty piece after the final newline, so it is not checked as a row.
  const QStringList lines = csv.split('\n', Qt::SkipEmptyParts);
  EXPECT_EQ(lines.value(0), "time_s,ibi_ms,quality,event");
  static const QRegularExpression row(
      R"(^\d+\.\d{3},(\d+\.\d)?,(ok|corrected|motion|artefact),\d+$)");
  double sum = 0;
  int n = 0;
  for (qsizetype i = 1; i < lines.size(); ++i) {
    EXPECT_TRUE(row.match(lines[i]).hasMatch()) << lines[i].toStdString();
    const QStringList f = lines[i].split(',');
    // The first beat row must leave ibi_ms empty.
    if (i == 1) {
      EXPECT_TRUE(f[1].isEmpty());
    }
    if (f[2] == "ok" && !f[1].isEmpty()) {
      sum += f[1].toDouble();
      ++n;
      ++b.ok;
    }
    b.events.insert(f[3]);
    ++b.rows;
  }
  b.meanIbi = n > 0 ? sum / n : 0;
  return b;
}

TEST(BeatsCommand, UnconditionedRunGivesEveryBeatAndHrvPerEvent) {
  QTemporaryDir dir;
  // With the filter off, beats must report the unconditioned PPG column; 60 bpm gives intervals of
  // 60000 / 60 = 1000 ms.
  const QString raw = record(dir.path(), {"--duration", "400", "--filter", "off", "--sim-hr", "60",
                                          "--events", "presets:rest@20-160,task@200-340"});
  ASSERT_FALSE(raw.isEmpty());

  const auto beats = runSenvix({"beats", raw});
  ASSERT_EQ(beats.exitCode, 0) << beats.err.toStdString();
  EXPECT_TRUE(beats.err.contains("unconditioned PPG column")) << beats.err.toStdString();
  const BeatRows b = checkBeatsCsv(beats.out);
  EXPECT_NEAR(b.rows, 398, 6);  // 60 bpm over the 398 s after the blank start
  EXPECT_NEAR(b.meanIbi, 1000, 15);
  // Code 0 marks rows outside both presets, 1 and 2 the two presets.
  EXPECT_EQ(b.events, (QSet<QString>{"0", "1", "2"}));

  const QString out = dir.filePath("beats.csv");
  // --out must write the same text that beats printed to stdout.
  ASSERT_EQ(runSenvix({"beats", raw, "--out", out}).exitCode, 0);
  EXPECT_EQ(QString::fromUtf8(testsupport::readFile(out)), beats.out);

  const auto hrv = runSenvix({"hrv", "--recording", raw, "--json"});
  ASSERT_EQ(hrv.exitCode, 0) << hrv.err.toStdString();
  const QJsonObject root = QJsonDocument::fromJson(hrv.out.toUtf8()).object();
  const QJsonObject whole = root["whole"].toObject();
  EXPECT_NEAR(whole["mean_hr_bpm"].toDouble(), 60, 1.5);
  // The whole 400 s recording is long enough for a VLF number and is not marked unreliable.
  EXPECT_TRUE(whole["vlf_ms2"].isDouble());
  EXPECT_FALSE(whole["unreliable"].toBool());
  const QJsonArray events = root["events"].toArray();
  ASSERT_EQ(events.size(), 3);
  // Each preset is one 140 s segment: LF yes, VLF too short.
  for (int i = 1; i <= 2; ++i) {
    const QJsonObject e = events[i].toObject();
    EXPECT_EQ(e["event"].toString(), QString::number(i));
    EXPECT_EQ(e["segments"].toInt(), 1);
    EXPECT_TRUE(e["lf_ms2"].isDouble());
    EXPECT_EQ(e["vlf_ms2"].toString(), "too short");
    EXPECT_NEAR(e["duration_s"].toDouble(), 140, 3);
  }
  // No event: the start, the pause and the end, pooled.
  EXPECT_EQ(events[0].toObject()["segments"].toInt(), 3);

  // Without --json the same results come as text, with a singular "segment" for a one-segment
  // event.
  const auto text = runSenvix({"hrv", "--recording", raw});
  ASSERT_EQ(text.exitCode, 0);
  EXPECT_TRUE(text.out.contains("Event 2 (1 segment)"));
  EXPECT_TRUE(text.out.contains("too short"));
}

TEST(BeatsCommand, ConditionedColumnAndCountsFileAreTold) {
  QTemporaryDir dir;
  // Filtering stays on here; 72 bpm gives 60000 / 72 ≈ 833 ms, and stderr must name the 1.00 s
  // shift of the conditioned column.
  const QString raw = record(dir.path(), {"--duration", "90", "--sim-hr", "72"});
  ASSERT_FALSE(raw.isEmpty());
  auto r = runSenvix({"beats", raw});
  ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
  EXPECT_TRUE(r.err.contains("conditioned PPG column, moved back by 1.00 s"))
      << r.err.toStdString();
  BeatRows b = checkBeatsCsv(r.out);
  EXPECT_NEAR(b.meanIbi, 833, 25);

  // Counts beside the raw file win, rows aligned with the raw rows.
  const QStringList rawLines = MeasureRig::lines(raw);
  // Keeps the raw file's first line and writes one counts row per raw data row at 0.02 s steps.
  // Each 0.8 s period starts with a pulse 2000 above 30000 that falls to about 270 above it by 0.1
  // s (2000 × exp(-0.01 / 0.005)), so the intervals are 800 ms.
  QString counts = rawLines[0] + "\nTime (seconds),PPG (counts)\n";
  for (qsizetype i = 2; i < rawLines.size(); ++i) {
    const double t = (i - 2) * 0.02;
    const double beat = std::fmod(t, 0.8);  // 75 bpm of narrow pulses
    counts += QString::number(t, 'f', 2) + "," +
              QString::number(30000 + 2000 * std::exp(-beat * beat / 0.005), 'f', 3) + "\n";
  }
  QString countsPath = raw;
  // The counts file is found by swapping _raw_ for _counts_ in the raw name.
  countsPath.replace("_raw_", "_counts_");
  writeText(countsPath, counts);
  r = runSenvix({"beats", raw});
  ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
  EXPECT_TRUE(r.err.contains("unconditioned PPG counts")) << r.err.toStdString();
  b = checkBeatsCsv(r.out);
  EXPECT_NEAR(b.meanIbi, 800, 1);

  // A counts file that does not match its raw file is refused, not half used.
  writeText(countsPath, rawLines[0] + "\nTime (seconds),PPG (counts)\n0.00,1.000\n");
  r = runSenvix({"beats", raw});
  EXPECT_EQ(r.exitCode, 2);
  EXPECT_TRUE(r.err.contains("rows")) << r.err.toStdString();
}

TEST(BeatsCommand, BadInputIsRefusedWithAReason) {
  QTemporaryDir dir;
  // Twelve columns ending in event; the error cases below are built on this layout.
  const QString header =
      "Record Time,20240305_142501  \nTime (seconds),PPG (dB),ACC x (meters/second^2),ACC y "
      "(meters/second^2),ACC z (meters/second^2),Gyro x (degrees/second),Gyro y "
      "(degrees/second),Gyro z (degrees/second),Mag x (microteslas),Mag y (microteslas),Mag z "
      "(microteslas), event\n";
  // 1000 rows of constant PPG 0.5 with no pulse, so no beats can be found.
  QString flat = header;
  for (int i = 0; i < 1000; ++i)
    flat += QString::number(i * 0.02, 'f', 2) + ",0.500,0,0,9.8,0,0,0,1,1,1,0\n";
  QString nanRow =
      header + "0.00,0.1,0,0,9.8,0,0,0,1,1,1,0\nNaN,NaN,NaN,NaN,NaN,NaN,NaN,NaN,NaN,NaN,NaN,0\n";
  // The short case has 11 fields under a 12-column header, and the message must give 12.
  struct Case {
    const char* name;
    QString content;
    QString says;
  } cases[] = {
      {"other.csv", "time,value\n0,1\n1,2\n", "is not a raw recording file"},
      {"Senvix_raw_nan.csv", nanRow, "line 4"},
      {"Senvix_raw_flat.csv", flat, "fewer than two beats"},
      {"Senvix_raw_short.csv", header + "0.00,0.1,0,0,9.8,0,0,0,1,1,1\n", "12"},
  };
  // Each bad file must fail the same way for beats and for hrv --recording: exit 2, the given
  // reason on stderr, nothing on stdout.
  for (const Case& c : cases) {
    writeText(dir.filePath(c.name), c.content);
    for (const QStringList& args : {QStringList{"beats", dir.filePath(c.name)},
                                    QStringList{"hrv", "--recording", dir.filePath(c.name)}}) {
      const auto r = runSenvix(args);
      EXPECT_EQ(r.exitCode, 2) << c.name;
      EXPECT_TRUE(r.err.contains(c.says)) << c.name << ": " << r.err.toStdString();
      EXPECT_TRUE(r.out.isEmpty()) << c.name;
    }
  }
  // A missing file exits 1, while missing arguments and unknown options exit 2.
  EXPECT_EQ(runSenvix({"beats", dir.filePath("missing.csv")}).exitCode, 1);
  EXPECT_EQ(runSenvix({"beats"}).exitCode, 2);
  EXPECT_EQ(runSenvix({"beats", "a.csv", "--frobnicate"}).exitCode, 2);
  EXPECT_EQ(runSenvix({"hrv", "--recording"}).exitCode, 2);
  EXPECT_EQ(runSenvix({"hrv", "--recording", "a.csv", "--verbose"}).exitCode, 2);
}

}  // namespace
