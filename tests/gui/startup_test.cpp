/*
 * Tests start-up and the debug log. The fixture moves the working directory into a fresh temporary
 * folder for each test and restores it afterwards, so debug_log.txt is read from that folder.
 * Start-up must append one timestamped start line after existing lines. With an unknown SQL driver
 * it must log a multi-line error in place of that line. Either way the window is sized 400 by 800.
 * Timestamps show microseconds only when they are not zero.
 */
#include <gtest/gtest.h>

#include <QDir>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QWidget>

#include "app_main.h"
#include "core/debug_log.h"
#include "support/test_support.h"

namespace {

// Runs start-up with the working directory in a fresh folder.
class StartupInTempDir : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(dir.isValid());
    previous = QDir::currentPath();
    QDir::setCurrent(dir.path());
  }
  void TearDown() override { QDir::setCurrent(previous); }
  QString log() const {
    return QString::fromUtf8(testsupport::readFile(dir.filePath("debug_log.txt")));
  }
  QTemporaryDir dir;
  QString previous;
};

// Date and time to milliseconds, three more digits only for microseconds, then the start message.
const QRegularExpression kLine(
    QStringLiteral("^\\d{4}-\\d{2}-\\d{2} \\d{2}:\\d{2}:\\d{2}\\.\\d{3}(\\d{3})?: 앱 시작됨$"));

TEST_F(StartupInTempDir, AppendsOneStartLineAfterEarlierOnes) {
  ASSERT_TRUE(logToFile(QStringLiteral("earlier")));
  QWidget window;
  startApplication(&window);
  const QStringList lines = log().split('\n', Qt::SkipEmptyParts);
  ASSERT_EQ(lines.size(), 2);
  EXPECT_TRUE(lines[0].endsWith(": earlier"));
  EXPECT_TRUE(kLine.match(lines[1]).hasMatch()) << lines[1].toStdString();
  EXPECT_EQ(window.size(), QSize(400, 800));
}

TEST_F(StartupInTempDir, MissingSqlDriverLogsOneMultiLineErrorAndGoesOn) {
  QWidget window;
  startApplication(&window, StartupOptions{QStringLiteral("QNOSUCHDRIVER")});
  const QString text = log();
  EXPECT_FALSE(text.contains(QStringLiteral("앱 시작됨")));
  EXPECT_TRUE(text.contains(QStringLiteral("초기화 오류 발생: ")));
  EXPECT_GT(text.count('\n'), 2);  // message line plus a stack trace
  EXPECT_EQ(window.size(), QSize(400, 800));
}

TEST(DebugLog, TimestampAddsMicrosecondsOnlyWhenNotZero) {
  using namespace std::chrono;
  const auto base = system_clock::time_point(seconds(1700000000));
  EXPECT_TRUE(debugLogTimestamp(base + milliseconds(7)).endsWith(".007"));
  EXPECT_TRUE(debugLogTimestamp(base + microseconds(7042)).endsWith(".007042"));
  // 23 characters: a 10-character date, a space, 8 for the time, then a dot and 3 digits, with no
  // microseconds.
  EXPECT_EQ(debugLogTimestamp(base).size(), 23);
}

}  // namespace
