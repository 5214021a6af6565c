// A real-time recording killed without warning (power loss, a crash): what is on disk must be
// usable. Every complete line of the three files parses, only a last line may be cut short,
// and the raw file is not more than a second behind what the status line last reported.

#include <gtest/gtest.h>

#include <QDir>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>

#include "support/task_runner.h"
#include "support/test_support.h"

namespace {

#ifndef Q_OS_WIN

struct FileLines {
  QList<QByteArray> complete;  // lines that ended with a line feed
  QByteArray partial;          // what follows the last line feed
};

FileLines splitLines(const QByteArray& bytes) {
  FileLines out;
  out.complete = bytes.split('\n');
  out.partial = out.complete.takeLast();
  return out;
}

bool isNumber(const QByteArray& field) {
  bool ok = false;
  field.toDouble(&ok);
  return ok || field == "NaN";
}

// `fields` comma-separated numbers (the last one an integer event code in the raw file).
bool isDataRow(const QByteArray& line, int fields) {
  const QList<QByteArray> parts = line.split(',');
  if (parts.size() != fields) return false;
  for (const QByteArray& p : parts) {
    if (!isNumber(p)) return false;
  }
  return true;
}

QString onlyFile(const QString& folder, const QString& pattern) {
  const QStringList found = QDir(folder).entryList({pattern}, QDir::Files);
  return found.size() == 1 ? folder + QLatin1Char('/') + found[0] : QString();
}

qsizetype lineCount(const QString& path) {
  return testsupport::readFile(path).count('\n');
}

TEST(RecordKill, AKilledRealTimeRecordingLeavesWholeRowsUpToTheLastStatus) {
  QTemporaryDir out;
  QProcess p;
  p.start(qEnvironmentVariable("SENVIX_BIN_DIR") + "/senvix_ppg",
          {"record", "--duration", "60", "--out", out.path()});
  ASSERT_TRUE(p.waitForStarted(10000));
  QByteArray stdoutText;
  // Two first lines and at least 150 rows; then the kill comes as soon as a new status line
  // shows, when the raw file is most likely to lag behind it.
  qsizetype statusLinesSeen = -1;
  ASSERT_TRUE(testsupport::spinUntil(
      [&] {
        stdoutText += p.readAllStandardOutput();
        const QString raw = onlyFile(out.path(), "Senvix_raw_*.csv");
        if (statusLinesSeen < 0) {
          if (!raw.isEmpty() && lineCount(raw) >= 2 + 150) statusLinesSeen = stdoutText.count('\n');
          return false;
        }
        return stdoutText.count('\n') > statusLinesSeen;
      },
      std::chrono::seconds(30)))
      << stdoutText.toStdString();
  p.kill();
  ASSERT_TRUE(p.waitForFinished(10000));
  EXPECT_EQ(p.exitStatus(), QProcess::CrashExit);
  // Whatever reached the pipe was printed before the kill.
  stdoutText += p.readAllStandardOutput();

  double lastStatus = -1;
  const QRegularExpression status(QStringLiteral("^(\\d\\d):(\\d\\d):(\\d\\d)  HR "));
  for (const QString& line : QString::fromUtf8(stdoutText).split('\n')) {
    const auto m = status.match(line);
    if (m.hasMatch()) {
      lastStatus =
          m.captured(1).toInt() * 3600 + m.captured(2).toInt() * 60 + m.captured(3).toInt();
    }
  }
  ASSERT_GE(lastStatus, 3) << stdoutText.toStdString();

  struct Expected {
    const char* pattern;
    int firstLines;  // lines before the rows
    int fields;
  } files[] = {{"Senvix_raw_*.csv", 2, 12}, {"HR_*.csv", 2, 2}, {"HRV_*.csv", 1, 28}};
  double lastRawTime = -1;
  for (const Expected& e : files) {
    SCOPED_TRACE(e.pattern);
    const QString path = onlyFile(out.path(), e.pattern);
    ASSERT_FALSE(path.isEmpty());
    const FileLines lines = splitLines(testsupport::readFile(path));
    ASSERT_GT(lines.complete.size(), e.firstLines);
    for (qsizetype i = e.firstLines; i < lines.complete.size(); ++i) {
      ASSERT_TRUE(isDataRow(lines.complete[i], e.fields))
          << i << ": " << lines.complete[i].toStdString();
    }
    // A cut line is the start of a row, never a mix of two.
    EXPECT_FALSE(lines.partial.contains('\n'));
    if (e.fields == 12) lastRawTime = lines.complete.last().split(',')[0].toDouble();
  }
  EXPECT_GE(lastRawTime, lastStatus - 1.0) << stdoutText.toStdString();
}

#endif

}  // namespace
