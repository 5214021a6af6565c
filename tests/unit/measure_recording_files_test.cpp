/*
 * Checks the recording helpers behind a run's files. rawRow, hrRow and hrvRow format CSV rows with
 * fixed decimals, and timeStamp and recordTimeLine build names and first lines. defaultFolder
 * finds the save folder from the environment, and RecordingFile opens files in append mode and
 * keeps the first error. freeRunSuffix picks one numeric suffix that is free for a whole set of
 * file names.
 */
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <cmath>
#include <vector>

#include "measurement/recording_files.h"
#include "support/test_support.h"

namespace {

using namespace recording;

TEST(RecordingRows, FormatsAsTheFilesPromise) {
  // Time is written with two decimals and every sensor value with three, and the event code is
  // appended as given.
  EXPECT_EQ(rawRow(0.0, 0.0, {0, 0, 0}, {0, 0, 0}, {0, 0, 0}, "0"),
            "0.00,0.000,0.000,0.000,0.000,0.000,0.000,0.000,0.000,0.000,0.000,0\n");
  // Halves round away from zero here (9.8125 gives 9.813 and −0.0625 gives −0.063), and −0.0004
  // keeps its sign as "-0.000".
  EXPECT_EQ(rawRow(12.34, -0.0004, {9.8125, -0.0625, 2.5}, {1, 2, 3}, {-30.5, 0.125, 2}, "12"),
            "12.34,-0.000,9.813,-0.063,2.500,1.000,2.000,3.000,-30.500,0.125,2.000,12\n");
  EXPECT_TRUE(
      rawRow(0.02, NAN, {0, 0, 0}, {0, 0, 0}, {0, 0, 0}, "0").startsWith("0.02,NaN,0.000,"));
  // The HR row rounds time to a whole number and keeps the sign of negative zero, and the value
  // string is copied verbatim.
  EXPECT_EQ(hrRow(-0.02, "0.00"), "-0,0.00\n");
  EXPECT_EQ(hrRow(17.0, "72.46"), "17,72.46\n");
  const std::vector<double> nan(27, NAN);
  QByteArray expected = "3";
  for (int i = 0; i < 27; ++i) expected += ",NaN";
  EXPECT_EQ(hrvRow(3, nan), expected + "\n");
  std::vector<double> values(27, 0.0);
  values[0] = 812.25;
  values[26] = -0.04;
  // HRV time 0.98 rounds to 1, and each of the 27 values gets one decimal: 812.25 gives 812.3.
  EXPECT_TRUE(hrvRow(0.98, values).startsWith("1,812.3,0.0,"));
  EXPECT_TRUE(hrvRow(0.98, values).endsWith(",-0.0\n"));
}

TEST(RecordingRows, FirstLinesAndHeaders) {
  const QDateTime t(QDate(2024, 3, 5), QTime(14, 25, 1));
  EXPECT_EQ(timeStamp(t), "20240305_142501");
  EXPECT_EQ(recordTimeLine(t), "Record Time,20240305_142501  \n");
  EXPECT_TRUE(QByteArray(kRawHeader).endsWith("Mag z (microteslas), event"));
  // 27 commas make 28 HRV columns (time plus 27 values), and 11 commas make the 12 raw columns.
  EXPECT_EQ(QByteArray(kHrvHeader).count(','), 27);
  EXPECT_EQ(QByteArray(kRawHeader).count(','), 11);
}

TEST(RecordingFolder, HomeDocumentsOffWindowsAndTheMessageWithoutAHome) {
  const QByteArray savedHome = qgetenv("HOME");
  const QByteArray savedProfile = qgetenv("USERPROFILE");
  QString error;
  qputenv("HOME", "/home/tester");
  qputenv("USERPROFILE", "/should/not/be/used");
#ifndef Q_OS_WIN
  // Off Windows the folder comes from HOME, and USERPROFILE is ignored.
  EXPECT_EQ(defaultFolder(&error), "/home/tester/Documents/Senvix Files");
  qunsetenv("HOME");
#else
  EXPECT_EQ(defaultFolder(&error),
            QDir::toNativeSeparators("/should/not/be/used/Documents/Senvix Files"));
  qunsetenv("USERPROFILE");
#endif
  // Without the relevant variable the folder is empty and error gets the message below, on either
  // platform.
  EXPECT_TRUE(defaultFolder(&error).isEmpty());
  EXPECT_EQ(error, "USERPROFILE 환경 변수를 찾을 수 없습니다.");
  // Restores the variables so later tests see the original environment.
  qputenv("HOME", savedHome);
  if (savedProfile.isEmpty()) {
    qunsetenv("USERPROFILE");
  } else {
    qputenv("USERPROFILE", savedProfile);
  }
}

TEST(RecordingFile, AppendsAndReportsAFileThatCannotBeMade) {
  QTemporaryDir dir;
  RecordingFile f;
  ASSERT_TRUE(f.open(dir.path(), "a.csv"));
  EXPECT_EQ(f.path(), dir.path() + "/a.csv");
  EXPECT_TRUE(f.write("x\n"));
  f.close();
  // Reopening the same name appends, so both rows remain.
  ASSERT_TRUE(f.open(dir.path(), "a.csv"));  // append, never truncate
  EXPECT_TRUE(f.write("y\n"));
  EXPECT_TRUE(f.flush());
  EXPECT_EQ(testsupport::readFile(dir.path() + "/a.csv"), "x\ny\n");
  // checkFileSize reports mebibytes: 4 bytes is 4 / 1048576.
  EXPECT_NEAR(checkFileSize(dir.path() + "/a.csv"), 4.0 / 1048576, 1e-12);

  RecordingFile bad;
  // open does not create missing folders.
  EXPECT_FALSE(bad.open(dir.path() + "/missing/folder", "b.csv"));
  EXPECT_FALSE(bad.wasOpened());
  EXPECT_FALSE(bad.error().isEmpty());
  EXPECT_FALSE(bad.write("row\n"));  // quietly lost, no crash
  // A file that does not exist measures 0.
  EXPECT_EQ(checkFileSize(dir.path() + "/missing/b.csv"), 0.0);
}

// One suffix for the whole set of a run's files: in use as soon as ANY of them exists.
TEST(RunFileNames, TheNextFreeSuffixIsSharedByTheWholeSet) {
  const std::vector<RunFileName> set = {{"Senvix_raw_20241024_065221", ".csv"},
                                        {"HR_20241024_065221", ".csv"},
                                        {"Senvix_raw_20241024_065221", ".json"}};
  struct Case {
    std::vector<const char*> existing;
    int suffix;
  };
  // Each suffix is tried from 1; it is taken if any name of the set exists with it, where 1 means
  // the plain name and n ≥ 2 adds "_n" before the extension. For example, plain HR and raw
  // "_2.json" rule out 1 and 2, which gives 3.
  const Case cases[] = {
      {{}, 1},
      {{"Senvix_raw_20241024_065221.csv"}, 2},
      {{"Senvix_raw_20241024_065221.json"}, 2},  // a later file of the set counts too
      {{"HR_20241024_065221.csv", "HR_20241024_065221_2.csv"}, 3},
      {{"HR_20241024_065221.csv", "Senvix_raw_20241024_065221_2.json"}, 3},
      {{"HR_20241024_065221_2.csv"}, 1},  // the plain names are free
      {{"HRV_20241024_065221.csv"}, 1},   // not of the set
  };
  for (const Case& c : cases) {
    QTemporaryDir dir;
    for (const char* name : c.existing) {
      QFile f(dir.filePath(QString::fromLatin1(name)));
      ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    }
    // Each case starts in a fresh empty folder containing only its listed files.
    EXPECT_EQ(freeRunSuffix(dir.path(), set), c.suffix) << c.existing.size();
  }
  EXPECT_EQ(runFileName(set[0], 1), "Senvix_raw_20241024_065221.csv");
  EXPECT_EQ(runFileName(set[1], 2), "HR_20241024_065221_2.csv");
  EXPECT_EQ(runFileName(set[2], 12), "Senvix_raw_20241024_065221_12.json");
}

// A file whose folder vanished is a failure at the close; after a failed write nothing more
// is written.
TEST(RecordingFile, AVanishedFileFailsAtTheClose) {
  QTemporaryDir dir;
  const QString folder = dir.filePath("run");
  ASSERT_TRUE(QDir().mkpath(folder));
  RecordingFile f;
  ASSERT_TRUE(f.open(folder, "a.csv"));
  EXPECT_TRUE(f.write("x\n"));
  // The folder is removed while the file is still open.
  ASSERT_TRUE(QDir(folder).removeRecursively());
  EXPECT_TRUE(f.write("y\n"));  // the open file still takes rows
  f.close();
  // The missing folder is reported only when the file is closed.
  EXPECT_TRUE(f.error().contains("no longer exists")) << f.error().toStdString();
}

}  // namespace
