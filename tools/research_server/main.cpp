// senvix_research_server: a local research server on 127.0.0.1 for trying senvix_ppg without
// the real one.

#include <QCoreApplication>
#include <QDir>
#include <QTextStream>

#include <csignal>
#include <cstdio>
#include <thread>

#include "fake_research_server.h"

namespace {

// Only onSignal sets this flag and only main's loop reads it. A volatile sig_atomic_t is the type
// a signal handler may write.
volatile std::sig_atomic_t g_stop = 0;
void onSignal(int) {
  g_stop = 1;
}

void printHelp() {
  QTextStream out(stdout);
  out << "Usage: senvix_research_server [--port N] [--demo [--demo-password P]] [--tls CERT KEY]\n"
         "                              [--storage DIR] [--access-lifetime S]\n\n"
         "Serves the research server interface on 127.0.0.1 (plain HTTP unless --tls).\n\n"
         "Options:\n"
         "  --port N          port to listen on (default 8000; 0 picks a free one)\n"
         "  --demo            add the demo account \"demo\" / \"senvix-demo\" (e-mail confirmed)\n"
         "                    with the experiment \"데모 실험\" (labels 0 이벤트 없음, 1 휴식, 2 "
         "과제)\n"
         "  --demo-password P the demo account's password instead of \"senvix-demo\"\n"
         "  --tls CERT KEY    serve HTTPS with this PEM certificate and key\n"
         "  --storage DIR     keep uploaded files in DIR (default: in memory)\n"
         "  --access-lifetime S  seconds an access token stays valid (default 300)\n"
         "  -h, --help        print this help\n\n"
         "Try the program against it:\n"
         "  senvix_research_server --port 8000 --demo &\n"
         "  senvix_ppg --simulate --server-url http://127.0.0.1:8000\n"
         "and sign in as demo / senvix-demo. With --tls, start senvix_ppg with\n"
         "SENVIX_SERVER_CA=<CA certificate file> and an https:// address.\n";
}

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  const QStringList args = app.arguments().mid(1);
  fakeserver::Options options;
  options.port = 8000;
  bool demo = false;
  QString demoPassword = QStringLiteral("senvix-demo");
  for (int i = 0; i < args.size(); ++i) {
    const QString& a = args[i];
    // Takes the argument after the current option and advances i, so the loop does not treat that
    // value as an option. When the list ends first, it prints an error and returns false.
    auto value = [&](QString* out) {
      if (i + 1 >= args.size()) {
        std::fprintf(stderr, "senvix_research_server: %s needs a value\n", qPrintable(a));
        return false;
      }
      *out = args[++i];
      return true;
    };
    QString v;
    if (a == QLatin1String("-h") || a == QLatin1String("--help")) {
      printHelp();
      return 0;
    } else if (a == QLatin1String("--demo")) {
      demo = true;
    } else if (a == QLatin1String("--demo-password")) {
      // An empty password is rejected. The password is stored even without --demo but is used only
      // when --demo is given.
      if (!value(&demoPassword) || demoPassword.isEmpty()) return 2;
    } else if (a == QLatin1String("--port")) {
      bool ok = false;
      if (!value(&v)) return 2;
      options.port = v.toInt(&ok);
      // toInt fails on non-numbers. Port 0 is accepted and, per the help text, asks for a free
      // port.
      if (!ok || options.port < 0 || options.port > 65535) {
        std::fprintf(stderr, "senvix_research_server: bad port '%s'\n", qPrintable(v));
        return 2;
      }
    } else if (a == QLatin1String("--tls")) {
      // Two calls in a row take the certificate path and then the key path. A missing key ends the
      // program with exit code 2.
      if (!value(&options.certPath) || !value(&options.keyPath)) return 2;
    } else if (a == QLatin1String("--storage")) {
      if (!value(&options.storageDir)) return 2;
    } else if (a == QLatin1String("--access-lifetime")) {
      bool ok = false;
      if (!value(&v)) return 2;
      const int seconds = v.toInt(&ok);
      // Zero and negative lifetimes are refused.
      if (!ok || seconds <= 0) {
        std::fprintf(stderr, "senvix_research_server: bad lifetime '%s'\n", qPrintable(v));
        return 2;
      }
      options.accessTokenLifetime = std::chrono::seconds(seconds);
    } else {
      std::fprintf(stderr, "senvix_research_server: unknown option '%s' (see --help)\n",
                   qPrintable(a));
      return 2;
    }
  }

  // Demo data is added before start is called.
  fakeserver::FakeResearchServer server(options);
  if (demo) server.addDemoData(demoPassword);
  // Exit code 1 marks a failed start, apart from the 2 used for bad arguments.
  if (!server.start()) {
    std::fprintf(stderr, "senvix_research_server: cannot serve on 127.0.0.1:%d%s\n", options.port,
                 options.certPath.isEmpty() ? "" : " (check the certificate and key)");
    return 1;
  }
  // Printed only after start succeeds, and flushed so a process reading stdout sees it at once.
  std::printf("senvix_research_server: serving %s%s\n", qPrintable(server.baseUrl()),
              demo ? " (demo account \"demo\")" : "");
  std::fflush(stdout);
  // The handlers are installed only once the server runs. Before this point SIGINT and SIGTERM
  // keep their default action.
  std::signal(SIGINT, onSignal);
  std::signal(SIGTERM, onSignal);
  // The main thread only sleeps and polls the flag in 100 ms steps, and app.exec() is never
  // called. A signal therefore leads to server.stop() within about 100 ms.
  while (!g_stop) {
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
  server.stop();
  return 0;
}
