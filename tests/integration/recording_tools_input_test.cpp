/*
 * Tests the export edf and report commands of senvix_ppg on one good recording and on spoiled
 * copies of it. SetUpTestSuite records a single 4 s run once for the whole suite; each case copies
 * that run's CSV and JSON files into a fresh temporary folder with copyRun and edits them there
 * with rewrite, so no case sees another case's changes. Good input must exit with code 0. Every
 * spoiled input, and every bad option, must exit with code 2 and name the problem on standard
 * error, and a spoiled input must leave the folder's file list as it was.
 */
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <functional>
#include <memory>

#include "export/pdf_report.h"
#include "support/measure_rig.h"
#include "support/test_support.h"
#include "viewModel/exp_info_viewmodel.h"

using testsupport::MeasureRig;
using testsupport::readFile;
using testsupport::runSenvix;

namespace {

// One good run (4 s with a preset), copied afresh into a folder for each case.
class RecordingToolsInput : public ::testing::Test {
 protected:
  // The shared run: 4 s at 50 Hz gives 200 raw rows, and the preset from 1 s to 2 s takes 51 of
  // them.
  static void SetUpTestSuite() {
    rig_ = std::make_unique<MeasureRig>();
    rig_->exp->eventTypeSetter(kEventTypePresets);
    rig_->exp->setEventPresets({{"rest", "0시 0분 1초", "0시 0분 2초"}});
    rig_->start();
    rig_->feed(50, testsupport::restingPulse());
    rig_->advance(4.0);
    rig_->stop();
  }
  static void TearDownTestSuite() { rig_.reset(); }

  // The run's files in a new folder; returns the raw file's path there.
  QString copyRun(QTemporaryDir& dir) {
    // Only .csv and .json files are copied; a failed copy is recorded, and the case carries on.
    const QDir from(rig_->folder.path());
    for (const QString& name : from.entryList({"*.csv", "*.json"}, QDir::Files)) {
      EXPECT_TRUE(QFile::copy(from.filePath(name), dir.filePath(name)));
    }
    // Sibling files are then found by editing this path with sibling.
    return dir.filePath(rig_->state->rawFileName());
  }

  static std::unique_ptr<MeasureRig> rig_;
};
std::unique_ptr<MeasureRig> RecordingToolsInput::rig_;

// Reads the whole file, applies change, then truncates the file and writes the result; a failed
// open ends only rewrite, not the calling test.
void rewrite(const QString& path, const std::function<QByteArray(QByteArray)>& change) {
  const QByteArray bytes = change(readFile(path));
  QFile f(path);
  ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
  f.write(bytes);
}

// Replaces every occurrence of from in the whole path, folder names included.
QString sibling(const QString& raw, const QString& from, const QString& to) {
  return QString(raw).replace(from, to);
}

TEST_F(RecordingToolsInput, WorksOnTheGoodRunAndWithoutItsSidecar) {
  QTemporaryDir dir;
  const QString raw = copyRun(dir);
  // Both commands write to the same "out" path; report runs second, so "out" holds the PDF read
  // below.
  for (const QStringList& cmd : {QStringList{"export", "edf"}, QStringList{"report"}}) {
    const auto r = runSenvix(cmd + QStringList{raw, "--out", dir.filePath("out")});
    EXPECT_EQ(r.exitCode, 0) << r.err.toStdString();
    EXPECT_FALSE(r.out.contains("note:")) << r.out.toStdString();
  }
  // One A4 page.
  const QByteArray pdf = readFile(dir.filePath("out"));
  EXPECT_TRUE(pdf.startsWith("%PDF-"));
  // Counts page objects by "/Type /Page" followed by a newline or a space, which leaves out "/Type
  // /Pages".
  EXPECT_EQ(pdf.count("/Type /Page\n") + pdf.count("/Type /Page "), 1);
  // 595 by 842 points is the A4 size.
  EXPECT_TRUE(pdf.contains("/MediaBox [0 0 595.000000 842.000000]")) << "A4";

  // A file edited after the run is still read, with a note.
  rewrite(sibling(raw, "Senvix_raw_", "HR_"), [](QByteArray b) { return b + "4,75.00\n"; });
  const auto edited = runSenvix({"export", "edf", raw, "--out", dir.filePath("out")});
  EXPECT_EQ(edited.exitCode, 0) << edited.err.toStdString();
  EXPECT_TRUE(edited.out.contains("has changed since the run")) << edited.out.toStdString();

  // Without the sidecar the tool still succeeds, saying so in a note.
  ASSERT_TRUE(QFile::remove(sibling(raw, ".csv", ".json")));
  const auto r = runSenvix({"export", "edf", raw, "--out", dir.filePath("out")});
  EXPECT_EQ(r.exitCode, 0) << r.err.toStdString();
  EXPECT_TRUE(r.out.contains("note: no sidecar")) << r.out.toStdString();
}

TEST_F(RecordingToolsInput, EventTableCountsRowsAndLeavesTheWarmUpOut) {
  QTemporaryDir dir;
  const QString raw = copyRun(dir);
  // Heart rates: the warm-up's 0 is no measurement; second 1 lies in the preset (1-2 s).
  rewrite(sibling(raw, "Senvix_raw_", "HR_"), [](QByteArray b) {
    const QList<QByteArray> lines = b.split('\n');
    // Keeps the file's first two lines and replaces its rows: a warm-up row with time -0 and rate
    // 0, then seconds 1 to 3.
    return lines[0] + "\n" + lines[1] + "\n-0,0.00\n1,60.00\n2,70.00\n3,80.00\n";
  });
  QString error;
  QStringList notes;
  const auto rec = recording::readRecording(raw, &error, &notes);
  ASSERT_TRUE(rec) << error.toStdString();
  const auto rows = report::eventSummaries(*rec);
  ASSERT_EQ(rows.size(), 2u);
  EXPECT_EQ(rows[0].code, "0");
  // 200 rows minus the 51 in the preset leave 149 with code 0.
  EXPECT_EQ(rows[0].rows, 200 - 51);
  // Second 1 and second 2 lie in the preset and the warm-up row counts for nothing, so only second
  // 3 enters the mean.
  EXPECT_DOUBLE_EQ(rows[0].meanHr, 80);  // second 3 only
  EXPECT_EQ(rows[1].code, "1");
  EXPECT_EQ(rows[1].description, "rest");
  EXPECT_EQ(rows[1].rows, 51);
  // 51 rows at 0.02 s each give 1.02 s.
  EXPECT_DOUBLE_EQ(rows[1].seconds, 1.02);
  EXPECT_DOUBLE_EQ(rows[1].minHr, 60);
  EXPECT_DOUBLE_EQ(rows[1].maxHr, 70);
}

TEST_F(RecordingToolsInput, CorruptInputsAreRefusedAndLeaveNoOutput) {
  struct Case {
    const char* what;
    std::function<void(const QString& raw)> spoil;
    QString says;
  } cases[] = {
      {"missing raw file", [](const QString& raw) { QFile::remove(raw); }, "does not exist"},
      {"truncated last row",
       [](const QString& raw) { rewrite(raw, [](QByteArray b) { return b.left(b.size() - 7); }); },
       "truncated"},
      {"row cut short inside",
       [](const QString& raw) {
         rewrite(raw, [](QByteArray b) {
           // Finds the row at time 1.00, keeps the line feed and 11 characters of it, ends that
           // short line, then repeats the whole row after it.
           const qsizetype at = b.indexOf("\n1.00,");
           return b.left(at + 12) + "\n" + b.mid(at + 1);
         });
       },
       "fields instead of 12"},
      {"wrong header",
       [](const QString& raw) {
         rewrite(raw, [](QByteArray b) { return b.replace("PPG (dB)", "PPG (mV)"); });
       },
       "not a Senvix raw recording"},
      {"a CSV of another program",
       [](const QString& raw) {
         rewrite(raw, [](QByteArray) { return QByteArray("time,value\n0,1\n1,2\n"); });
       },
       "not a Senvix raw recording"},
      {"broken time column",
       [](const QString& raw) {
         // Shifting the row at 0.04 to 0.05 breaks the even step of the time column.
         rewrite(raw, [](QByteArray b) { return b.replace("\n0.04,", "\n0.05,"); });
       },
       "row clock"},
      {"sidecar not JSON",
       [](const QString& raw) {
         // The first 40 bytes of the sidecar are no longer valid JSON.
         rewrite(sibling(raw, ".csv", ".json"), [](QByteArray b) { return b.left(40); });
       },
       "not JSON"},
      {"counts file named by the sidecar is gone",
       [](const QString& raw) { QFile::remove(sibling(raw, "_raw_", "_counts_")); },
       "which is missing"},
      {"counts file shorter than the raw file",
       [](const QString& raw) {
         // Searching back from the byte before the final line feed finds the line feed ahead of
         // the last row, so exactly that row is dropped.
         rewrite(sibling(raw, "_raw_", "_counts_"),
                 [](QByteArray b) { return b.left(b.lastIndexOf('\n', b.size() - 2) + 1); });
       },
       "rows, the raw file"},
  };
  for (const Case& c : cases) {
    // Each case runs for both commands, each with its own fresh copy, as spoiling changes the
    // files.
    for (const QStringList& cmd : {QStringList{"export", "edf"}, QStringList{"report"}}) {
      QTemporaryDir dir;
      const QString raw = copyRun(dir);
      c.spoil(raw);
      // The list is taken after spoiling, so any file a refused command leaves, out.bin included,
      // shows as a difference.
      const QStringList before = QDir(dir.path()).entryList(QDir::Files);
      const auto r = runSenvix(cmd + QStringList{raw, "--out", dir.filePath("out.bin")});
      const std::string label = cmd.join(' ').toStdString() + ": " + c.what;
      EXPECT_EQ(r.exitCode, 2) << label << "\n" << r.err.toStdString();
      EXPECT_TRUE(r.err.contains(c.says)) << label << "\n" << r.err.toStdString();
      EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), before) << label;
    }
  }
}

// These arguments are refused before any recording is read, so the named files need not exist.
TEST_F(RecordingToolsInput, BadOptionsAreRefused) {
  struct Case {
    QStringList args;
    QString says;
  } cases[] = {
      {{"export"}, "only 'edf'"},
      {{"export", "bdf", "x.csv"}, "unknown format"},
      {{"export", "edf"}, "give RAW_CSV"},
      {{"export", "edf", "a.csv", "b.csv"}, "one too many"},
      {{"export", "edf", "a.csv", "--out"}, "--out needs"},
      {{"export", "edf", "a.csv", "--zip"}, "unknown option"},
      {{"report"}, "give RAW_CSV"},
      {{"report", "a.csv", "--out", "a.csv"}, "must not be the recording"},
      {{"report", "a.csv", "--pages", "2"}, "unknown option"},
  };
  for (const Case& c : cases) {
    const auto r = runSenvix(c.args);
    EXPECT_EQ(r.exitCode, 2) << c.args.join(' ').toStdString();
    EXPECT_TRUE(r.err.contains(c.says)) << r.err.toStdString();
  }
}

}  // namespace
