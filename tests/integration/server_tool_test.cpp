// The senvix_research_server tool as a user starts it: --help, and --demo serving the demo
// account and experiment to the real client.

#include <gtest/gtest.h>

#include <QProcess>
#include <QRegularExpression>

#include "core/server_settings.h"
#include "service/token_service.h"
#include "support/task_runner.h"
#include "viewModel/exp_info_viewmodel.h"
#include "viewModel/user_viewmodel.h"

namespace {

// The tool is looked up in the folder named by SENVIX_BIN_DIR.
QString toolPath() {
  return qEnvironmentVariable("SENVIX_BIN_DIR") + QStringLiteral("/senvix_research_server");
}

TEST(ResearchServerTool, HelpSaysHowToRunIt) {
  QProcess p;
  p.start(toolPath(), {QStringLiteral("--help")});
  ASSERT_TRUE(p.waitForFinished(10000));
  EXPECT_EQ(p.exitCode(), 0);
  const QString out = QString::fromUtf8(p.readAllStandardOutput());
  EXPECT_TRUE(out.contains(QStringLiteral("--demo")));
  EXPECT_TRUE(out.contains(QStringLiteral("--tls CERT KEY")));
  EXPECT_TRUE(out.contains(QStringLiteral("--server-url http://127.0.0.1:8000")));

  // A port that is not a number ends the tool with exit code 2; the QProcess is reused once the
  // first run has finished.
  p.start(toolPath(), {QStringLiteral("--port"), QStringLiteral("nope")});
  ASSERT_TRUE(p.waitForFinished(10000));
  EXPECT_EQ(p.exitCode(), 2);
}

TEST(ResearchServerTool, DemoServesTheDemoAccountAndExperiment) {
  QProcess p;
  // Port 0 leaves the choice of a free port to the tool, whose first output line names the address
  // it serves.
  p.start(toolPath(), {QStringLiteral("--port"), QStringLiteral("0"), QStringLiteral("--demo")});
  ASSERT_TRUE(p.waitForStarted(10000));
  // Polls in 50 ms steps until a whole line can be read.
  ASSERT_TRUE(testsupport::spinUntil([&] {
    p.waitForReadyRead(50);
    return p.canReadLine();
  }));
  const QString line = QString::fromUtf8(p.readLine());
  const QRegularExpressionMatch m =
      QRegularExpression(QStringLiteral("serving (http://127\\.0\\.0\\.1:\\d+)")).match(line);
  ASSERT_TRUE(m.hasMatch()) << line.toStdString();
  serverSettings::setCommandLineServerUrl(m.captured(1));
  // Tokens are kept in memory, so no key store is needed.
  tokenService::useMemoryStore();

  UserViewModel users;
  users.onInit();
  EXPECT_EQ(testsupport::wait(users.getUser(QStringLiteral("demo"), QStringLiteral("senvix-demo")))
                .size(),
            1);
  // The registry is cleared before and after, so no view model leaks into other tests.
  ControllerRegistry::instance().clear();
  ExpInfoViewModel* exp = ControllerRegistry::instance().put(std::make_unique<ExpInfoViewModel>());
  testsupport::wait(exp->getMyExpList());
  ASSERT_EQ(exp->myExpList().size(), 1);
  const Experiments& demo = exp->myExpList().first();
  EXPECT_EQ(demo.expTitle, QStringLiteral("데모 실험"));
  exp->setSelectedExp(demo.expId, *demo.expTitle, demo.labels());
  EXPECT_EQ(exp->eventNames(), (QStringList{QStringLiteral("이벤트 없음"), QStringLiteral("휴식"),
                                            QStringLiteral("과제")}));
  ControllerRegistry::instance().clear();

  // terminate must end the tool with exit code 0; the server URL is reset so later tests use their
  // own.
  p.terminate();
  EXPECT_TRUE(p.waitForFinished(10000));
  EXPECT_EQ(p.exitCode(), 0);
  serverSettings::setCommandLineServerUrl({});
}

}  // namespace
