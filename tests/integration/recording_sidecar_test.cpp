/*
 * Checks the JSON sidecar written beside a recording, both in-process through MeasureRig and
 * through the senvix_ppg program started as a separate process. SwitchedRun switches the filter
 * off and on again, so the sidecar holds three filter intervals. The first test reads the sidecar
 * while the run still goes on. The second stops the run, parses the sidecar with
 * RunSidecar::fromJson and compares its row counts, event counts and checksums with the CSV files
 * on disk. The last test kills a real-time run to see that the start part survives, then lets a
 * fast run finish and checks every checksum it lists.
 */
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>

#include "measurement/run_sidecar.h"
#include "support/measure_rig.h"
#include "support/test_support.h"
#include "viewModel/exp_info_viewmodel.h"
#include "viewModel/exp_participant_info_viewmodel.h"

using testsupport::MeasureRig;
using testsupport::readFile;

namespace {

// Missing or malformed JSON yields an empty object rather than an error, so the field expectations
// that follow are what report the problem.
QJsonObject jsonOf(const QString& path) {
  return QJsonDocument::fromJson(readFile(path)).object();
}

// A run with the filter switched off after 4 s and on again after 7 s, for 10 s in all.
struct SwitchedRun {
  MeasureRig rig;
  // The steps add up to 10.5 s of rig time, and StopCompletesIt expects a duration of 10.0 s with
  // switches at 4.0 and 7.0; changing any step changes those expectations.
  SwitchedRun() {
    rig.exp->eventTypeSetter(kEventTypePresets);
    // The strings give hours, minutes and seconds, so the preset covers 2 s to 3 s: at 50 rows a
    // second, that is rows 2.00 to 3.00 inclusive, the 51 counted later.
    rig.exp->setEventPresets({{"rest", "0시 0분 2초", "0시 0분 3초"}});
    rig.start();
    rig.feed(50, testsupport::restingPulse());
    rig.advance(4.5);
    rig.state->pressFilterButton();
    rig.advance(3.0);
    rig.state->pressFilterButton();
    rig.advance(3.0);
  }
};

TEST(RecordingSidecar, StartPartIsOnDiskWhileTheRunLasts) {
  SwitchedRun run;
  const MeasureScreenState& s = *run.rig.state;
  // The sidecar shares the raw file's base name with a .json suffix, stamped with the rig's fixed
  // start time that the start_time pattern below also expects.
  ASSERT_EQ(s.sidecarFilePath(), run.rig.folder.path() + "/Senvix_raw_20240305_142501.json");
  const QJsonObject o = jsonOf(s.sidecarFilePath());
  EXPECT_EQ(o["format_version"].toInt(), 1);
  // While the files still grow there is no sha256 key, and complete stays false until stop.
  EXPECT_FALSE(o["complete"].toBool());
  EXPECT_FALSE(o.contains("sha256"));
  // Only the offset is left free, as it depends on the local time zone.
  EXPECT_TRUE(QRegularExpression(R"(^2024-03-05T14:25:01[+-]\d\d:\d\d$)")
                  .match(o["start_time"].toString())
                  .hasMatch())
      << o["start_time"].toString().toStdString();
  EXPECT_EQ(o["sample_rate_hz"].toInt(), 50);
  EXPECT_EQ(o["event_type"].toInt(), 1);
  EXPECT_EQ(o["events"].toObject()["1"].toString(), "rest");
  // SwitchedRun chooses neither experiment nor participant, so both fields are JSON null;
  // ExperimentAndParticipantAreNamedWhenKnown fills them.
  EXPECT_TRUE(o["experiment"].isNull());
  EXPECT_TRUE(o["participant"].isNull());
  EXPECT_EQ(o["conditioned_lag_s"].toDouble(), 1.0);
  const QJsonObject files = o["files"].toObject();
  EXPECT_EQ(files["counts"].toString(), "Senvix_counts_20240305_142501.csv");
  EXPECT_EQ(files["hr"].toString(), "HR_20240305_142501.csv");
  // The switches so far are already there; the last interval is still open.
  const auto intervals = o["filter_intervals"].toArray();
  // On, off, on: the third interval has a null end_s until the run stops.
  ASSERT_EQ(intervals.size(), 3);
  EXPECT_TRUE(intervals[2].toObject()["end_s"].isNull());
}

TEST(RecordingSidecar, StopCompletesItAndTheCountsFileFollowsTheRawRows) {
  SwitchedRun run;
  run.rig.stop();
  const MeasureScreenState& s = *run.rig.state;
  QString error;
  const auto sidecar = recording::RunSidecar::fromJson(readFile(s.sidecarFilePath()), &error);
  ASSERT_TRUE(sidecar) << error.toStdString();
  ASSERT_TRUE(sidecar->complete);
  // 10 s at 50 Hz gives 500 raw and 500 counts rows, and the HR file holds one row a second.
  EXPECT_EQ(sidecar->durationS, 10.0);
  EXPECT_EQ(sidecar->rowCounts.value("raw"), 500);
  EXPECT_EQ(sidecar->rowCounts.value("counts"), 500);
  EXPECT_EQ(sidecar->rowCounts.value("hr"), 10);
  // 51 rows with code 1 plus 449 with code 0 make the 500 raw rows.
  EXPECT_EQ(sidecar->eventCounts.value("1"), 51);  // 2.00 to 3.00
  EXPECT_EQ(sidecar->eventCounts.value("0"), 449);
  using FI = recording::FilterInterval;
  // The middle interval, 4 s to 7 s, is the one with the filter off.
  const std::vector<FI> expected{{0, 4.0, true}, {4.0, 7.0, false}, {7.0, 10.0, true}};
  EXPECT_EQ(sidecar->filterIntervals, expected);
  for (const QString& path :
       {s.rawFilePath(), s.hrFilePath(), s.hrvFilePath(), s.countsFilePath()}) {
    // Checksums are keyed by bare file name, one for each of the four files.
    EXPECT_EQ(sidecar->sha256.value(QFileInfo(path).fileName()), recording::sha256OfFile(path))
        << path.toStdString();
  }

  const QStringList raw = MeasureRig::lines(s.rawFilePath());
  const QStringList counts = MeasureRig::lines(s.countsFilePath());
  // The counts file mirrors the raw file line for line: the same first line, its own column
  // header, then rows with the same time text.
  ASSERT_EQ(counts.size(), raw.size());
  EXPECT_EQ(counts[0], raw[0]);
  EXPECT_EQ(counts[1], "Time (seconds),PPG (counts)");
  for (int i = 2; i < raw.size(); ++i) {
    const QStringList r = raw[i].split(','), c = counts[i].split(',');
    ASSERT_EQ(c.size(), 2) << i;
    ASSERT_EQ(c[0], r[0]) << i;
    const double t = r[0].toDouble();
    // The sensor's PPG is kept in the warm-up too, where the raw file holds zeros.
    EXPECT_GT(c[1].toDouble(), 28000) << i;
    // Rows before 2 s only get the checks above.
    if (t < 2.0) continue;
    // Inside a conditioned span the raw PPG stays within ±1; outside it, the raw column must equal
    // the counts text exactly.
    if (sidecar->conditionedAt(t)) {
      EXPECT_LE(std::abs(r[1].toDouble()), 1.0) << i;
    } else {
      EXPECT_EQ(c[1], r[1]) << i;
    }
  }
}

TEST(RecordingSidecar, ExperimentAndParticipantAreNamedWhenKnown) {
  MeasureRig rig;
  rig.exp->setSelectedExpforNew(QStringLiteral("17"), QStringLiteral("수면 실험"));
  rig.exp->setSelectedEventList({{"0", "이벤트 없음"}, {"1", "휴식"}});
  auto* p = rig.registry.find<ParticipantInfoViewModel>();
  p->setPInfo(QStringLiteral("P1"), 1, 26);
  rig.start();
  const QJsonObject o = jsonOf(rig.state->sidecarFilePath());
  EXPECT_EQ(o["experiment"].toObject()["id"].toString(), "17");
  EXPECT_EQ(o["experiment"].toObject()["title"].toString(), "수면 실험");
  EXPECT_EQ(o["participant"].toObject()["id"].toString(), "P1");
  // The gender argument 1 is stored as the text "여" in the sidecar.
  EXPECT_EQ(o["participant"].toObject()["gender"].toString(), "여");
  EXPECT_EQ(o["participant"].toObject()["age"].toInt(), 26);
  // The event list set here replaces the default descriptions, so code 1 carries its name.
  EXPECT_EQ(o["events"].toObject()["1"].toString(), "휴식");
  rig.stop();
}

// A real-time run killed without warning keeps the sidecar's start part; a run that stops
// normally completes it with checksums of what is on disk.
TEST(RecordingSidecar, KilledRecordKeepsTheStartPartAndAStoppedOneIsComplete) {
  QTemporaryDir out;
  QProcess p;
  // No --fast, so the run goes in real time; the 60 s duration is far longer than the test waits.
  p.start(qEnvironmentVariable("SENVIX_BIN_DIR") + "/senvix_ppg",
          {"record", "--duration", "60", "--out", out.path()});
  QByteArray seen;
  while (!seen.contains("00:00:03") && p.waitForReadyRead(10000)) seen += p.readAllStandardOutput();
  ASSERT_TRUE(seen.contains("00:00:03")) << seen.toStdString();
  p.kill();
  p.waitForFinished();
  const QStringList sidecars = QDir(out.path()).entryList({"*.json"}, QDir::Files);
  ASSERT_EQ(sidecars.size(), 1);
  QString error;
  const auto killed = recording::RunSidecar::fromJson(readFile(out.filePath(sidecars[0])), &error);
  ASSERT_TRUE(killed) << error.toStdString();
  EXPECT_FALSE(killed->complete);
  EXPECT_EQ(killed->sensorName, "Senvix-PPG-SIM");
  // Although the run was killed, the start part already names the raw and counts files, and the
  // counts file exists on disk.
  EXPECT_EQ(killed->files.raw, QString(sidecars[0]).replace(".json", ".csv"));
  EXPECT_TRUE(QFile::exists(out.filePath(killed->files.counts)));

  QTemporaryDir out2;
  // A fast 5 s run with preset a from 1 s to 2 s; its output names the sidecar after "sidecar: ".
  const auto r = testsupport::runSenvix(
      {"record", "--fast", "--duration", "5", "--out", out2.path(), "--events", "presets:a@1-2"});
  ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
  // Takes everything after the first marker and trims the line end; without the marker the path is
  // empty and fromJson reports the failure.
  const QString path = r.out.section("sidecar: ", 1).trimmed();
  const auto done = recording::RunSidecar::fromJson(readFile(path), &error);
  ASSERT_TRUE(done) << error.toStdString();
  EXPECT_TRUE(done->complete);
  EXPECT_EQ(done->durationS, 5.0);
  // One checksum for each of the four files, each key a file name inside out2.
  ASSERT_EQ(done->sha256.size(), 4);
  for (auto it = done->sha256.cbegin(); it != done->sha256.cend(); ++it) {
    EXPECT_EQ(it.value(), recording::sha256OfFile(out2.filePath(it.key())))
        << it.key().toStdString();
  }
}

}  // namespace
