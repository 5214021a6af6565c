// senvix_ppg hrv [FILE]: the real-time HRV calculator offline. Feeds RR intervals (seconds)
// one by one to a new calculator and prints the metrics after each, as CSV, so a researcher
// can check a recording's HRV file or compute HRV from intervals of another device.

#include <QByteArray>
#include <QFile>

#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <string_view>

#include "algorithm/decimal.h"
#include "algorithm/hrvCalculator.h"
#include "cmd_beats.h"
#include "command.h"

namespace {

// Exit status 2: bad usage or a token that is not a finite number.
constexpr int kBadInput = 2;
// Exit status 1 covers unreadable input and also output that cannot be written (see cannotWrite).
constexpr int kCannotRead = 1;

void printUsage(std::FILE* to) {
  std::fputs(
      "Usage: senvix_ppg hrv [--verbose] [FILE]\n"
      "       senvix_ppg hrv --recording RAW_CSV [--json]   (see hrv --recording --help)\n\n"
      "Reads RR intervals in seconds (one per line, or separated by commas or blanks) from\n"
      "FILE, or from standard input when FILE is '-' or missing, feeds them one by one to the\n"
      "real-time HRV calculator and prints CSV: 'Beat', then the 27 columns of the HRV file,\n"
      "one row per interval with 4 decimals (NaN where a metric is not defined).\n\n"
      "Options:\n"
      "  --verbose    also write the calculator's diagnostic lines to standard error\n"
      "  -h, --help   print this help\n\n"
      "Exit status: 0 done, 1 the input cannot be read or the output cannot be written,\n"
      "2 bad usage or a value that is not a\n"
      "finite number (reported with its line; the rows before it are printed).\n",
      to);
}

// A whole token as a finite decimal number; a leading '+' is allowed.
bool parseInterval(std::string_view token, double* value) {
  // from_chars does not accept a leading '+', so it is stripped here. A lone "+" then becomes
  // empty and is refused.
  if (!token.empty() && token.front() == '+') token.remove_prefix(1);
  if (token.empty()) return false;
  // The whole token must be consumed and the value must be finite. "0.8s" stops at 's' and is
  // refused, "inf" and "nan" parse but fail the isfinite test, and "1e999" reports an out-of-range
  // error.
  const auto r = std::from_chars(token.data(), token.data() + token.size(), *value);
  return r.ec == std::errc() && r.ptr == token.data() + token.size() && std::isfinite(*value);
}

// Commas and all ASCII whitespace count as separators, so runs like "0.8,, 0.9" produce no empty
// tokens.
bool isSeparator(char c) {
  return c == ',' || c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\f' || c == '\v';
}

// A short fwrite count is the only sign of a full disk or a closed pipe at this point.
bool writeLine(const std::string& line) {
  return std::fwrite(line.data(), 1, line.size(), stdout) == line.size();
}

// A full disk or a closed standard output is a failure of the job, not a success.
int cannotWrite() {
  std::fprintf(stderr, "senvix_ppg hrv: cannot write the output: %s\n", std::strerror(errno));
  return kCannotRead;
}

int runHrv(const QStringList& args, int, char**) {
  // --recording anywhere hands every argument to the recording mode before the help test, so "hrv
  // --recording --help" shows that mode's help.
  if (args.contains(QLatin1String("--recording"))) return runHrvRecording(args);
  bool verbose = false;
  QString path;
  bool havePath = false;
  for (const QString& a : args) {
    if (a == QLatin1String("-h") || a == QLatin1String("--help")) {
      printUsage(stdout);
      return 0;
    }
    if (a == QLatin1String("--verbose")) {
      verbose = true;
    } else if (a.startsWith(QLatin1Char('-')) && a != QLatin1String("-")) {
      std::fprintf(stderr, "senvix_ppg hrv: unknown option '%s'\n", qPrintable(a));
      printUsage(stderr);
      return kBadInput;
    } else if (havePath) {
      std::fprintf(stderr, "senvix_ppg hrv: only one FILE can be given\n");
      return kBadInput;
    } else {
      path = a;
      havePath = true;
    }
  }

  QFile input;
  // No FILE and a FILE of "-" both read standard input.
  const bool fromStdin = !havePath || path == QLatin1String("-");
  if (fromStdin) {
    if (!input.open(stdin, QIODevice::ReadOnly)) {
      std::fprintf(stderr, "senvix_ppg hrv: cannot read standard input\n");
      return kCannotRead;
    }
  } else {
    input.setFileName(path);
    if (!input.open(QIODevice::ReadOnly)) {
      std::fprintf(stderr, "senvix_ppg hrv: cannot read '%s': %s\n", qPrintable(path),
                   qPrintable(input.errorString()));
      return kCannotRead;
    }
  }

  // A sink is installed in both branches, so without --verbose the calculator's diagnostics are
  // discarded instead of reaching any earlier sink.
  if (verbose) {
    RealTimeHRVCalculator::setDiagnosticSink(
        [](const std::string& line) { std::fprintf(stderr, "%s\n", line.c_str()); });
  } else {
    RealTimeHRVCalculator::setDiagnosticSink([](const std::string&) {});
  }

  // The header is 'Beat' followed by the calculator's own column titles, so it stays in step with
  // the values that toList() returns.
  std::string header = "Beat";
  for (std::string_view title : HRVResult::kColumnTitles) {
    header += ',';
    header += title;
  }
  header += '\n';
  if (!writeLine(header)) return cannotWrite();

  RealTimeHRVCalculator calculator;
  long long beat = 0;
  long long lineNumber = 0;
  std::string row;
  while (true) {
    // errno is cleared so that a failed read reports its own cause and not a stale one.
    errno = 0;
    QByteArray line = input.readLine();
    if (line.isEmpty()) {
      // A line holds at least its line feed: empty and not at the end is a read failure (a
      // folder, a closed descriptor), which would otherwise repeat for ever.
      if (input.atEnd()) break;
      const int readError = errno;
      // Standard output is flushed first so the rows already written appear before the error
      // message when both streams share a terminal.
      std::fflush(stdout);
      std::fprintf(stderr, "senvix_ppg hrv: cannot read the input: %s\n", std::strerror(readError));
      return kCannotRead;
    }
    ++lineNumber;
    // A UTF-8 byte order mark is removed from the first line only; on a later line the same bytes
    // would make a token fail to parse.
    if (lineNumber == 1 && line.startsWith("\xEF\xBB\xBF")) line.remove(0, 3);  // UTF-8 BOM
    const std::string_view text(line.constData(), static_cast<std::size_t>(line.size()));
    std::size_t pos = 0;
    // For the line "0.80, 0.82\n": the first pass takes "0.80", the second skips ", " and takes
    // "0.82", and the third skips the line feed and ends with end == pos.
    while (pos < text.size()) {
      while (pos < text.size() && isSeparator(text[pos])) ++pos;
      std::size_t end = pos;
      while (end < text.size() && !isSeparator(text[end])) ++end;
      // No token remains, only trailing separators, so the line is done.
      if (end == pos) break;
      const std::string_view token = text.substr(pos, end - pos);
      pos = end;
      double rr = 0.0;
      if (!parseInterval(token, &rr)) {
        std::fflush(stdout);
        std::fprintf(stderr, "senvix_ppg hrv: line %lld: '%.*s' is not a number of seconds\n",
                     lineNumber, static_cast<int>(token.size()), token.data());
        return kBadInput;
      }
      // Each interval is added to the one calculator, so its state carries over from line to line
      // and every row shows the metrics after all intervals so far.
      const HRVResult result = calculator.addInterval(rr);
      row = std::to_string(++beat);
      for (double v : result.toList()) {
        row += ',';
        // Four decimals per metric; per the help, undefined metrics come out as NaN.
        row += decimal::formatFixed(v, 4);
      }
      row += '\n';
      if (!writeLine(row)) return cannotWrite();
    }
  }
  // Output still in the buffer can fail only at this flush, so a write error that fwrite did not
  // report is caught here.
  if (std::fflush(stdout) != 0 || std::ferror(stdout)) return cannotWrite();
  return 0;
}

const CommandRegistration registration(HostCommand{
    QStringLiteral("hrv"),
    QStringLiteral("hrv [--verbose] [FILE] | hrv --recording RAW_CSV [--json]"),
    QStringLiteral("HRV metrics after each RR interval (seconds) of FILE or stdin, as CSV"),
    runHrv});

}  // namespace
