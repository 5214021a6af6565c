/*
 * Runs the "hrv" subcommand of the senvix_ppg binary found in SENVIX_BIN_DIR as a child process.
 * Each test feeds it RR intervals, either through a file argument or through standard input, and
 * checks the CSV lines it prints, its exit status and its standard error. runHrv collects those
 * three results, while kHeader and row() build the expected lines. The fixture writes input files
 * into a temporary folder; the last test runs the binary through /bin/sh so it can redirect its
 * streams.
 */
#include <gtest/gtest.h>

#include <QByteArray>
#include <QList>
#include <QProcess>
#include <QProcessEnvironment>
#include <QStringList>
#include <QTemporaryDir>

#include <cstdio>

namespace {

struct CommandRun {
  // Stays -1 when the process does not exit normally, so a crash never matches an expected status
  // of 0, 1 or 2.
  int exitCode = -1;
  QByteArray out;
  QByteArray err;
};

// The input is written and then the write channel is closed, so the command sees the end of
// standard input. It gets 10 s to start and 30 s to finish.
CommandRun runHrv(const QStringList& args, const QByteArray& stdinData = {}) {
  QProcess p;
  const QString bin = qEnvironmentVariable("SENVIX_BIN_DIR") + QStringLiteral("/senvix_ppg");
  p.start(bin, QStringList{QStringLiteral("hrv")} + args);
  EXPECT_TRUE(p.waitForStarted(10000)) << bin.toStdString();
  p.write(stdinData);
  p.closeWriteChannel();
  EXPECT_TRUE(p.waitForFinished(30000));
  CommandRun r;
  r.exitCode = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
  r.out = p.readAllStandardOutput();
  r.err = p.readAllStandardError();
  return r;
}

// Only the empty item left by a final newline is dropped; for example, "a\nb\n" becomes ["a",
// "b"].
QList<QByteArray> lines(const QByteArray& out) {
  QList<QByteArray> l = out.split('\n');
  if (!l.isEmpty() && l.last().isEmpty()) l.removeLast();
  return l;
}

// The header has 28 columns: Beat, five time-domain values, four band powers and eighteen ratios.
const QByteArray kHeader =
    "Beat,AVNN (ms),SDNN (ms),RMSSD (ms),SDSD (ms),CVNN (ratio),VLF Power (ms^2),"
    "LF Power (ms^2),HF Power (ms^2),Total Power (ms^2),LF/HF (ratio),log(LF/HF) (ln),"
    "HF/LF (ratio),(LF+HF)/TP (ratio),LF/TP (ratio),HF/TP (ratio),nLF (%),nHF (%),"
    "HFnu-LFnu (norm.),SBI (ratio),VLF/LF (ratio),VLF/HF (ratio),"
    "Power Symmetry Index (ratio),CAB (ln ratio),RAI (ratio),AMI (ms^2),NPI (ratio),"
    "PR (ratio)";

// Builds a full 28-column row: the 6 given columns, four zero powers, then 18 NaN ratios.
QByteArray row(const QByteArray& beatAndTimeDomain) {
  QByteArray r = beatAndTimeDomain + ",0.0000,0.0000,0.0000,0.0000";
  for (int i = 0; i < 18; ++i) r += ",NaN";
  return r;
}

class HrvCommand : public ::testing::Test {
 protected:
  QString write(const char* name, const QByteArray& content) {
    const QString path = dir.filePath(QString::fromLatin1(name));
    // Binary mode keeps the CRLF and the byte order mark exactly as given.
    FILE* f = std::fopen(path.toLocal8Bit().constData(), "wb");
    std::fwrite(content.constData(), 1, static_cast<std::size_t>(content.size()), f);
    std::fclose(f);
    return path;
  }
  QTemporaryDir dir;
};

TEST_F(HrvCommand, FileAndStandardInputGiveTheSameRows) {
  // Lines, commas, blanks, CRLF and a byte order mark all separate the same way.
  const QByteArray input =
      "\xEF\xBB\xBF"
      "0.8\r\n1.0, 0.8\n\n  \t\n";
  // The intervals are 0.8, 1.0 and 0.8 s. Beat 3 has a mean of 866.6667 ms; its sample deviations
  // of -66.67, 133.33 and -66.67 give an SDNN of 115.4701; its successive differences of ±200 give
  // an RMSSD of 200; and 115.4701 / 866.6667 gives a CVNN of 0.1332.
  const QList<QByteArray> expected = {
      kHeader,
      row("1,NaN,NaN,NaN,NaN,NaN"),
      row("2,NaN,NaN,NaN,NaN,NaN"),
      row("3,866.6667,115.4701,200.0000,200.0000,0.1332"),
  };
  const QString file = write("rr.txt", input);
  const CommandRun fromFile = runHrv({file});
  EXPECT_EQ(fromFile.exitCode, 0) << fromFile.err.toStdString();
  EXPECT_EQ(lines(fromFile.out), expected);
  EXPECT_TRUE(fromFile.err.isEmpty()) << fromFile.err.toStdString();

  // With no argument, and with "-", the command reads standard input, and its output must match
  // the file run byte for byte.
  for (const QStringList& args : {QStringList{}, QStringList{QStringLiteral("-")}}) {
    const CommandRun fromStdin = runHrv(args, input);
    EXPECT_EQ(fromStdin.exitCode, 0);
    EXPECT_EQ(fromStdin.out, fromFile.out) << args.join(' ').toStdString();
  }
}

TEST_F(HrvCommand, SpectrumFromThirtyIntervalsAndDiagnosticsOnlyWhenAsked) {
  QByteArray input;
  // Builds 40 intervals alternating 0.85 and 0.75, separated by commas and spaces.
  for (int i = 0; i < 40; ++i) input += i % 2 ? "0.75 " : "0.85,";
  const CommandRun quiet = runHrv({}, input);
  ASSERT_EQ(quiet.exitCode, 0);
  const QList<QByteArray> rows = lines(quiet.out);
  // 41 lines: the header plus one row per interval.
  ASSERT_EQ(rows.size(), 41);
  // Column 7 is LF Power; rows[29] is beat 29.
  EXPECT_TRUE(rows[29].split(',')[7] == "0.0000");  // 29 intervals: no spectrum yet
  // Alternating intervals put all their power at f = 0.5, above the HF band.
  EXPECT_EQ(rows[30].split(',').mid(6, 4),
            (QList<QByteArray>{"0.0000", "0.0000", "0.0000", "0.0000"}));
  EXPECT_TRUE(quiet.err.isEmpty());

  const CommandRun verbose = runHrv({QStringLiteral("--verbose")}, input);
  EXPECT_EQ(verbose.out, quiet.out);
  // Beats 30 to 40 are the 11 rows with at least 30 intervals, one diagnostic line each, starting
  // at N: 30.
  EXPECT_EQ(lines(verbose.err).size(), 11);
  EXPECT_TRUE(verbose.err.startsWith("vlf: 0, lf: 0, hf: 0, total: 0, computeVlf: false, N: 30"))
      << verbose.err.toStdString();
}

TEST_F(HrvCommand, BadInputStopsWithItsLineAndStatusTwo) {
  struct Case {
    const char* name;
    QByteArray input;
    int rowsBefore;
    const char* message;
  } cases[] = {
      {"word", "0.8\n0.9\n0.8, abc\n0.8\n", 3, "line 3: 'abc'"},
      {"units glued on", "0.8 1.0ms\n", 1, "line 1: '1.0ms'"},
      {"not finite", "0.8\nnan\n", 1, "line 2: 'nan'"},
      {"infinite", "inf\n", 0, "line 1: 'inf'"},
      {"trailing junk", "0.8\n0.9s\n", 1, "line 2: '0.9s'"},
  };
  // Each bad input must end with status 2, keep the rows printed before it, and name the line and
  // the token.
  for (const Case& c : cases) {
    const CommandRun r = runHrv({}, c.input);
    EXPECT_EQ(r.exitCode, 2) << c.name;
    EXPECT_EQ(lines(r.out).size(), 1 + c.rowsBefore) << c.name;
    EXPECT_TRUE(r.err.contains(c.message)) << c.name << ": " << r.err.toStdString();
  }
}

TEST_F(HrvCommand, UsageErrors) {
  // A missing file gives status 1 and prints nothing to standard output, not even the header.
  const CommandRun missing = runHrv({dir.filePath(QStringLiteral("none.txt"))});
  EXPECT_EQ(missing.exitCode, 1);
  EXPECT_TRUE(missing.err.contains("cannot read")) << missing.err.toStdString();
  EXPECT_TRUE(missing.out.isEmpty());

  // Two files and an unknown option give status 2, while --help gives status 0.
  const CommandRun twoFiles = runHrv({QStringLiteral("a"), QStringLiteral("b")});
  EXPECT_EQ(twoFiles.exitCode, 2);
  const CommandRun badOption = runHrv({QStringLiteral("--fast")});
  EXPECT_EQ(badOption.exitCode, 2);
  const CommandRun help = runHrv({QStringLiteral("--help")});
  EXPECT_EQ(help.exitCode, 0);
  EXPECT_TRUE(help.out.contains("Usage: senvix_ppg hrv"));
}

// Input that cannot be read and output that cannot be written end the job with status 1
// (before, a folder as input spun for ever and a full disk was reported as success).
TEST_F(HrvCommand, ReadAndWriteFailuresEndWithStatusOne) {
  const QString rr = write("rr.txt", "0.8\n0.81\n0.79\n");
  const QString bin = qEnvironmentVariable("SENVIX_BIN_DIR") + QStringLiteral("/senvix_ppg");
  struct Case {
    const char* redirect;
    const char* message;
  };
  // Inside the shell, $0 is the binary, $1 the folder and $2 the RR file. The cases are, in order:
  // standard input from a folder, standard input closed, output to /dev/full, and standard output
  // closed.
  const Case cases[] = {
      {"hrv < \"$1\"", "cannot read"},
      {"hrv - <&-", "cannot read"},
      {"hrv \"$2\" > /dev/full", "cannot write"},
      {"hrv \"$2\" >&-", "cannot write"},
  };
  for (const Case& c : cases) {
    QProcess p;
    p.start(QStringLiteral("/bin/sh"),
            {QStringLiteral("-c"), QStringLiteral("exec \"$0\" ") + QLatin1String(c.redirect), bin,
             dir.path(), rr});
    ASSERT_TRUE(p.waitForStarted(10000));
    const bool finished = p.waitForFinished(15000);
    // A hung run is killed so the loop goes on; the failed check then names the redirect.
    if (!finished) p.kill();
    EXPECT_TRUE(finished) << c.redirect;
    EXPECT_EQ(p.exitStatus(), QProcess::NormalExit) << c.redirect;
    EXPECT_EQ(p.exitCode(), 1) << c.redirect;
    EXPECT_TRUE(p.readAllStandardError().contains(c.message)) << c.redirect;
  }
}

}  // namespace
