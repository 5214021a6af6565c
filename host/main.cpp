// senvix_ppg: without a sub-command it starts the GUI; sub-commands run headless tools.

#include <QApplication>
#include <QTextStream>
#include <QWidget>

#include <cstdio>

#include "app_main.h"
#include "command.h"
#include "core/server_settings.h"
#include "gui_session.h"
#include "host_options.h"
#include "platform_process.h"

// A function-local static is built on its first call, so CommandRegistration objects built during
// static initialisation in other files can add to it whatever order those files are initialised
// in.
std::vector<HostCommand>& hostCommands() {
  static std::vector<HostCommand> commands;
  return commands;
}

namespace {

void printHelp() {
  QTextStream out(stdout);
  out << "Usage: senvix_ppg [OPTIONS] [COMMAND [ARGS]]\n\n"
         "Research PPG measurements with the Senvix Bluetooth LE sensor.\n"
         "Without a command the desktop application starts.\n\n"
         "Options:\n"
         "  --simulate          add the simulated sensor \"Senvix-PPG-SIM\" to every scan\n"
         "  --server-url URL    research server base address (else SENVIX_SERVER_URL,\n"
         "                      else the saved setting, else the built-in default)\n"
         "  --version           print the version and exit\n"
         "  -h, --help          print this help and exit\n\n"
         "Commands:\n";
  for (const HostCommand& c : hostCommands()) {
    // Usages are padded to 34 columns so the summaries line up; commands appear in the order they
    // were registered.
    out << "  " << c.usage.leftJustified(34) << ' ' << c.summary << '\n';
  }
  out << "\nRun 'senvix_ppg COMMAND --help' for a command's options.\n";
}

}  // namespace

int main(int argc, char** argv) {
  PlatformProcess platform;
  const QStringList args = platform.arguments(argc, argv);

  HostOptions& options = hostOptions();
  QString error;
  const int commandIndex = parseGlobalOptions(args, &options, &error);
  if (commandIndex < 0) {
    std::fprintf(stderr, "senvix_ppg: %s\n", qPrintable(error));
    return 2;
  }
  serverSettings::setCommandLineServerUrl(options.serverUrl);
  if (options.showHelp) {
    printHelp();
    return 0;
  }
  if (options.showVersion) {
    std::printf("senvix_ppg %s\n", SENVIX_VERSION);
    return 0;
  }
  if (commandIndex < args.size()) {
    const QString name = args[commandIndex];
    QStringList commandArgs = args.mid(commandIndex + 1);
    if (!takeGlobalOptionsAfterCommand(&commandArgs, &options, &error)) {
      std::fprintf(stderr, "senvix_ppg %s: %s\n", qPrintable(name), qPrintable(error));
      return 2;
    }
    // Set again because a --server-url after the command name may have replaced the one given
    // before it.
    serverSettings::setCommandLineServerUrl(options.serverUrl);
    for (const HostCommand& c : hostCommands()) {
      // The command gets only the words after its name, minus any --server-url, and creates its
      // own application object if it needs one; its return value is the exit status.
      if (c.name == name) return c.run(commandArgs, argc, argv);
    }
    std::fprintf(stderr, "senvix_ppg: unknown command '%s' (see --help)\n", qPrintable(name));
    return 2;
  }

  // Reached only when no command word was given, as with no arguments or only global options.
  QApplication app(argc, argv);
  QApplication::setApplicationName(QStringLiteral("senvix_ppg"));
  QApplication::setOrganizationName(QStringLiteral("Senvix"));
  platform.followSystemTheme();
  int rc = 0;
  {
    // The window is created at 1280 x 720; start-up prepares it (400 x 800, centred) and
    // attaches the screens.
    GuiSession session(options.simulate);
    if (session.window().winId() == 0) return 1;  // no native window: the loop never runs
    rc = app.exec();
  }
  // Any non-zero status from the event loop becomes 1.
  return rc == 0 ? 0 : 1;
}
