#pragma once
// Sub-commands of senvix_ppg. Each lives in its own cmd_*.cpp and registers itself with a
// static CommandRegistration, so adding one never touches main.cpp.

#include <QStringList>

#include <functional>
#include <vector>

struct HostCommand {
  QString name;
  QString usage;    // one line: "hrv [FILE]"
  QString summary;  // one line
  // Gets the arguments after the command name; creates its own Qt application object
  // from argc/argv when it needs one. Returns the exit status.
  std::function<int(const QStringList& args, int argc, char** argv)> run;
};

std::vector<HostCommand>& hostCommands();

struct CommandRegistration {
  explicit CommandRegistration(HostCommand c) { hostCommands().push_back(std::move(c)); }
};
