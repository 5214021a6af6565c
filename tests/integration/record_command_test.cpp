/*
 * Runs the record subcommand of the senvix program as a separate process, through runSenvix or
 * QProcess, and checks its exit code, its printed lines and the files it writes. The cases are a
 * simulated two-minute run, options refused with exit code 2, a CSV replay, a run terminated
 * midway, a missing Bluetooth adapter, a folder that cannot be made and a file-size limit. Raw
 * files are read back with MeasureRig::lines and checked for two header lines and 12 fields per
 * row.
 */
#include <gtest/gtest.h>

#include <QDir>
#include <QProcess>
#include <QTemporaryDir>

#include "support/measure_rig.h"
#include "support/task_runner.h"
#include "support/test_support.h"

using testsupport::MeasureRig;
using testsupport::runSenvix;

namespace {

TEST(RecordCommand, FastTwoMinutesLeaveThreeWellFormedFiles) {
  QTemporaryDir out;
  const auto r =
      runSenvix({"record", "--fast", "--duration", "120", "--out", out.path(), "--sim-hr", "90",
                 "--seed", "7", "--events", "presets:rest@10-20,task@30-40"});
  ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
  const QStringList lines = r.out.split('\n', Qt::SkipEmptyParts);
  // A first line, 120 status lines, five paths.
  ASSERT_EQ(lines.size(), 126) << r.out.toStdString();
  EXPECT_TRUE(lines[1].startsWith("00:00:01  HR 0.00 bpm  motion ")) << lines[1].toStdString();
  EXPECT_TRUE(lines[120].startsWith("00:02:00  HR ")) << lines[120].toStdString();
  ASSERT_TRUE(lines[121].startsWith("raw: " + out.path() + "/Senvix_raw_"));
  ASSERT_TRUE(lines[122].startsWith("HR: " + out.path() + "/HR_"));
  ASSERT_TRUE(lines[123].startsWith("HRV: " + out.path() + "/HRV_"));
  ASSERT_TRUE(lines[124].startsWith("counts: " + out.path() + "/Senvix_counts_"));
  ASSERT_TRUE(lines[125].startsWith("sidecar: " + out.path() + "/Senvix_raw_"));
  EXPECT_EQ(QDir(out.path()).entryList(QDir::Files).size(), 5);

  // mid(5) strips the "raw: " prefix to leave the path; the HR line below strips "HR: " with
  // mid(4).
  const QStringList raw = MeasureRig::lines(lines[121].mid(5));
  ASSERT_EQ(raw.size(), 2 + 120 * 50);
  EXPECT_TRUE(raw[0].startsWith("Record Time,"));
  EXPECT_TRUE(raw[1].endsWith(", event"));
  int presetRows = 0;
  for (int i = 2; i < raw.size(); ++i) {
    const QStringList f = raw[i].split(',');
    ASSERT_EQ(f.size(), 12) << i;
    // Row times run without gaps from 0.00 in 0.02 s steps.
    EXPECT_EQ(f[0], QString::number((i - 2) * 0.02, 'f', 2)) << i;
    if (f[11] != "0") ++presetRows;
  }
  // Each range includes both ends: 10.00 to 20.00 s is 10 / 0.02 + 1 = 501 rows, and the same
  // holds for 30–40 s.
  EXPECT_EQ(presetRows, 2 * 501);  // 10.00-20.00 and 30.00-40.00

  const QStringList hr = MeasureRig::lines(lines[122].mid(4));
  ASSERT_EQ(hr.size(), 2 + 120);
  // The last HR row should lie within 5 bpm of the simulated 90.
  EXPECT_NEAR(hr.last().section(',', 1).toDouble(), 90, 5);
  const QStringList hrv = MeasureRig::lines(lines[123].mid(5));
  // One header line plus 120 rows, and the header also has 27 commas.
  ASSERT_EQ(hrv.size(), 1 + 120);
  for (const QString& row : hrv) EXPECT_EQ(row.count(','), 27);
}

TEST(RecordCommand, BadOptionsAreRefusedWithAReason) {
  struct Case {
    QStringList args;
    QString says;
  } cases[] = {
      {{"--duration", "0"}, "--duration"},
      {{"--duration", "abc"}, "--duration"},
      {{"--duration"}, "needs a value"},
      {{"--sensor", "usb"}, "--sensor"},
      {{"--filter", "maybe"}, "--filter"},
      {{"--light", "3"}, "--light"},
      {{"--events", "presets:rest@5"}, "NAME@START-END"},
      {{"--events", "presets:a@0-1e300"}, "NAME@START-END"},
      {{"--events", "presets:a@60-10"}, "ends before it starts"},
      {{"--events", "sometimes"}, "--events"},
      {{"--sim-hr", "300"}, "--sim-hr"},
      {{"--sim-hr", "70", "--sim-hr-schedule", "0:70"}, "not both"},
      {{"--sim-hr-schedule", "x:y"}, "--sim-hr-schedule"},
      {{"--sim-motion", "5"}, "--sim-motion"},
      {{"--seed", "-1"}, "--seed"},
      {{"--sensor", "replay:/x.csv", "--seed", "3"}, "--sensor simulated"},
      {{"--sensor", "ble:Senvix", "--fast"}, "--fast"},
      {{"--frobnicate"}, "unknown option"},
  };
  // Each refused option must exit with 2, give the expected reason on stderr and print nothing on
  // stdout.
  for (const Case& c : cases) {
    const auto r = runSenvix(QStringList{"record"} + c.args);
    EXPECT_EQ(r.exitCode, 2) << c.args.join(' ').toStdString();
    EXPECT_TRUE(r.err.contains(c.says)) << r.err.toStdString();
    EXPECT_TRUE(r.out.isEmpty());
  }
  // The help text exits with 0 and names every option.
  const auto help = runSenvix({"record", "--help"});
  EXPECT_EQ(help.exitCode, 0);
  for (const char* option :
       {"--sensor", "--duration", "--out", "--fast", "--filter", "--light", "--events", "--sim-hr",
        "--sim-hr-schedule", "--seed", "--sim-motion"}) {
    EXPECT_TRUE(help.out.contains(option)) << option;
  }
}

TEST(RecordCommand, ReplaysARecordedCsv) {
  QTemporaryDir out;
  QFile csv(out.filePath("pulse.csv"));
  ASSERT_TRUE(csv.open(QIODevice::WriteOnly));
  csv.write("time,ppg\n");
  // Eight seconds of readings at 0.02 s steps, cycling from 30000 to 30039.
  for (int i = 0; i < 50 * 8; ++i) {
    csv.write(QByteArray::number(i * 0.02, 'f', 2) + ',' + QByteArray::number(30000 + i % 40) +
              '\n');
  }
  csv.close();
  const auto r = runSenvix({"record", "--fast", "--sensor", "replay:" + csv.fileName(),
                            "--duration", "5", "--filter", "off", "--out", out.filePath("rec")});
  ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
  const QString rawPath = r.out.section("raw: ", 1).section('\n', 0, 0);
  const QStringList raw = MeasureRig::lines(rawPath);
  // --duration 5 gives 250 rows even though the file holds 8 s.
  ASSERT_EQ(raw.size(), 2 + 250);
  // With the filter off, row 100 (the third second) holds the replayed reading itself.
  EXPECT_TRUE(raw[2 + 100].section(',', 1, 1).startsWith("300"));  // the readings themselves

  // A replay file that does not exist is refused with exit code 2.
  const auto missing = runSenvix({"record", "--sensor", "replay:" + out.filePath("none.csv")});
  EXPECT_EQ(missing.exitCode, 2);
  EXPECT_FALSE(missing.err.isEmpty());
}

#ifndef Q_OS_WIN
TEST(RecordCommand, InterruptedRealTimeRunsStopCleanly) {
  QTemporaryDir out;
  QProcess p;
  p.start(qEnvironmentVariable("SENVIX_BIN_DIR") + "/senvix_ppg",
          {"record", "--duration", "60", "--out", out.path()});
  QByteArray stdoutText;
  ASSERT_TRUE(testsupport::spinUntil(
      [&] {
        stdoutText += p.readAllStandardOutput();
        return stdoutText.contains("00:00:03");
      },
      std::chrono::seconds(20)));
  // On Unix terminate() sends SIGTERM; the program is expected to end its run, report the time and
  // exit with 0.
  p.terminate();
  ASSERT_TRUE(p.waitForFinished(10000));
  stdoutText += p.readAllStandardOutput();
  EXPECT_EQ(p.exitStatus(), QProcess::NormalExit);
  EXPECT_EQ(p.exitCode(), 0);
  EXPECT_TRUE(stdoutText.contains("Interrupted after 3 s")) << stdoutText.toStdString();
  const QString rawPath = QString::fromUtf8(stdoutText).section("raw: ", 1).section('\n', 0, 0);
  EXPECT_GE(MeasureRig::lines(rawPath).size(), 2 + 100);
}
#endif

TEST(RecordCommand, ARealSensorNeedsAnAdapter) {
  const auto r = runSenvix({"record", "--sensor", "ble:Senvix", "--duration", "1"});
  // A machine that can reach a sensor skips this test instead of failing it.
  if (r.exitCode == 0) GTEST_SKIP() << "this machine has a Bluetooth adapter and a sensor";
  EXPECT_EQ(r.exitCode, 1);
  EXPECT_FALSE(r.err.isEmpty());
}

TEST(RecordCommand, AFolderThatCannotBeMadeIsReportedAfterTheRun) {
  QTemporaryDir out;
  QFile blocker(out.path() + "/file");
  ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
  blocker.close();
  // --out names a plain file, so the recording folder cannot be created.
  const auto r = runSenvix({"record", "--fast", "--duration", "3", "--out", blocker.fileName()});
  EXPECT_EQ(r.exitCode, 1);
  EXPECT_TRUE(r.err.contains("cannot create the recording folder")) << r.err.toStdString();
  // The run still goes on and prints its status lines; the error is reported after the run, with
  // exit code 1.
  EXPECT_TRUE(r.out.contains("00:00:03  HR"));
}

// A full disk during a run (here a file-size limit): the run goes on to its end, the error
// names the file that could not be written, and the rows already written stay whole.
TEST(RecordCommand, AFullDiskIsReportedAndKeepsTheRowsWritten) {
  QTemporaryDir out;
  const QString bin = qEnvironmentVariable("SENVIX_BIN_DIR") + QStringLiteral("/senvix_ppg");
  QProcess p;
  // ulimit -f caps the size of written files. Ignoring SIGXFSZ makes an oversized write fail with
  // an error instead of killing the process. Inside the -c script, $0 is the program and $1 is the
  // output folder.
  p.start(QStringLiteral("/bin/bash"),
          {QStringLiteral("-c"),
           QStringLiteral("ulimit -f 200; trap '' XFSZ; exec \"$0\" record --fast --duration 120 "
                          "--out \"$1\""),
           bin, out.path()});
  ASSERT_TRUE(p.waitForStarted(10000));
  ASSERT_TRUE(p.waitForFinished(60000));
  const QString stdoutText = QString::fromLocal8Bit(p.readAllStandardOutput());
  const QString stderrText = QString::fromLocal8Bit(p.readAllStandardError());
  EXPECT_EQ(p.exitCode(), 1) << stderrText.toStdString();
  EXPECT_TRUE(stdoutText.contains("00:02:00  HR"));
  EXPECT_TRUE(stderrText.contains("cannot write")) << stderrText.toStdString();
  EXPECT_TRUE(stderrText.contains("Senvix_raw_")) << stderrText.toStdString();

  const QStringList files = QDir(out.path()).entryList({"Senvix_raw_*.csv"}, QDir::Files);
  ASSERT_EQ(files.size(), 1);
  const QStringList raw = MeasureRig::lines(out.filePath(files[0]));
  ASSERT_GT(raw.size(), 1000);
  // Only the last line may be cut short.
  for (qsizetype i = 2; i + 1 < raw.size(); ++i) {
    const QStringList f = raw[i].split(',');
    ASSERT_EQ(f.size(), 12) << i;
    ASSERT_EQ(f[0], QString::number((i - 2) * 0.02, 'f', 2)) << i;
  }
  const QStringList hr =
      MeasureRig::lines(out.filePath(QDir(out.path()).entryList({"HR_*"}, QDir::Files).value(0)));
  EXPECT_EQ(hr.size(), 2 + 120);
}

}  // namespace
