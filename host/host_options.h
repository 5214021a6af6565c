#pragma once
// Options that come before a command (or alone, for the GUI).

#include <QString>
#include <QStringList>

struct HostOptions {
  bool simulate = false;
  bool showHelp = false;
  bool showVersion = false;
  QString serverUrl;  // empty: not given on the command line
};

HostOptions& hostOptions();

// Consumes the global options at the front of `args`; returns the index of the command (or
// args.size() when there is none), -1 on a bad option with `error` set.
int parseGlobalOptions(const QStringList& args, HostOptions* options, QString* error);

// The global options a command accepts after its name as well (`data list --server-url URL`):
// removes them from the command's `args` into `options`. False on a bad option, with `error`.
bool takeGlobalOptionsAfterCommand(QStringList* args, HostOptions* options, QString* error);
