/*
 * Runs the `scan` command of the senvix binary through runSenvix, each call passing 30000 as its
 * second argument. With --simulate, placed before or after the command and with --seconds given
 * separately or after =, the output must list the simulated sensor; the no-adapter test needs a
 * machine without Bluetooth; bad --seconds values and unknown options must exit 2 with text on
 * stderr.
 */
#include <gtest/gtest.h>

#include "support/test_support.h"

namespace {

using testsupport::CliRun;

CliRun senvix(const QStringList& args) {
  return testsupport::runSenvix(args, 30000);
}

TEST(ScanCommand, SimulateListsTheSimulatedSensor) {
  for (const QStringList& args : {QStringList{"scan", "--simulate", "--seconds", "0.5"},
                                  QStringList{"--simulate", "scan", "--seconds=0.5"}}) {
    const CliRun r = senvix(args);
    EXPECT_EQ(r.exitCode, 0) << r.err.toStdString();
    EXPECT_TRUE(r.out.contains(QStringLiteral("Senvix-PPG-SIM"))) << r.out.toStdString();
    EXPECT_TRUE(r.out.contains(QStringLiteral("SIM-0001")));
  }
}

TEST(ScanCommand, WithoutAnAdapterSaysSoAndFails) {
  const CliRun probe = senvix({"scan", "--seconds", "0.2"});
  // Exit 0 means an adapter exists, so the no-adapter path cannot be tested here.
  if (probe.exitCode == 0) GTEST_SKIP() << "this machine has a Bluetooth adapter";
  EXPECT_EQ(probe.exitCode, 1);
  EXPECT_TRUE(probe.err.contains(QStringLiteral("No Bluetooth adapter is available")))
      << probe.err.toStdString();
  EXPECT_FALSE(probe.out.contains(QStringLiteral("SIM-0001")));
}

TEST(ScanCommand, RejectsBadOptions) {
  for (const QStringList& args :
       {QStringList{"scan", "--seconds", "abc"}, QStringList{"scan", "--seconds"},
        QStringList{"scan", "--bogus"}}) {
    const CliRun r = senvix(args);
    EXPECT_EQ(r.exitCode, 2) << args.join(' ').toStdString();
    EXPECT_FALSE(r.err.isEmpty());
  }
}

}  // namespace
