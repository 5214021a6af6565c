/*
 * Holds the process-wide host options and parses them from the command line. parseGlobalOptions
 * reads flags up to the first word without a leading dash, which it takes as the command.
 * takeGlobalOptionsAfterCommand then pulls only --server-url out of the command's own arguments,
 * so a URL after the command name overrides one given before it.
 */
#include "host_options.h"

HostOptions& hostOptions() {
  static HostOptions options;
  return options;
}

int parseGlobalOptions(const QStringList& args, HostOptions* options, QString* error) {
  int i = 0;
  for (; i < args.size(); ++i) {
    const QString& a = args[i];
    if (a == QLatin1String("--simulate")) {
      options->simulate = true;
    } else if (a == QLatin1String("--version")) {
      options->showVersion = true;
    } else if (a == QLatin1String("-h") || a == QLatin1String("--help")) {
      options->showHelp = true;
    } else if (a == QLatin1String("--server-url")) {
      if (i + 1 >= args.size()) {
        *error = QStringLiteral("--server-url needs a URL");
        return -1;
      }
      options->serverUrl = args[++i];
    } else if (a.startsWith(QLatin1String("--server-url="))) {
      // 13 is the length of "--server-url=", so the value is everything after the equals sign, and
      // an empty value is accepted.
      options->serverUrl = a.mid(13);
    } else if (a.startsWith(QLatin1Char('-'))) {
      *error = QStringLiteral("unknown option '%1' (see --help)").arg(a);
      return -1;
    } else {
      // A word without a dash ends the options, and its index is returned as the command.
      break;
    }
  }
  return i;
}

bool takeGlobalOptionsAfterCommand(QStringList* args, HostOptions* options, QString* error) {
  QStringList rest;
  for (int i = 0; i < args->size(); ++i) {
    const QString& a = args->at(i);
    if (a == QLatin1String("--server-url")) {
      if (i + 1 >= args->size()) {
        *error = QStringLiteral("--server-url needs a URL");
        return false;
      }
      options->serverUrl = args->at(++i);
    } else if (a.startsWith(QLatin1String("--server-url="))) {
      options->serverUrl = a.mid(13);
    } else {
      rest << a;
    }
  }
  *args = rest;
  return true;
}
