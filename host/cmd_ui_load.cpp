// senvix_ppg ui-load [--seconds N] [--size WxH]: drives the desktop application like a user (skip
// sign-in, search, connect the simulated sensor, start a run) on the real clock and reports the
// process's CPU use and memory while the run streams.

#include <QApplication>
#include <QFile>
#include <QSize>
#include <QTextStream>

#include <cstdio>

#ifdef Q_OS_UNIX
#include <sys/resource.h>
#endif

#include "bluetooth/ble_controller.h"
#include "command.h"
#include "gui_session.h"
#include "measurement/measure_screen_state.h"
#include "view/bluetooth_search_result.h"
#include "view/bluetooth_start.h"
#include "view/contents_frame.h"
#include "view/my_app.h"
#include "view/sign_in.h"
#include "view/tab_measure.h"

namespace {

// Sums user and system CPU time of the whole process, so the later difference counts every thread
// and cpu/wall can go past 100 %; off Unix it is 0 and the report shows cpu 0.
double cpuSeconds() {
#ifdef Q_OS_UNIX
  rusage u{};
  getrusage(RUSAGE_SELF, &u);
  return u.ru_utime.tv_sec + u.ru_utime.tv_usec / 1e6 + u.ru_stime.tv_sec +
         u.ru_stime.tv_usec / 1e6;
#else
  return 0.0;
#endif
}

// "VmRSS" / "VmHWM" of /proc/self/status in MiB; -1 where there is none.
double procStatusMiB(const char* key) {
  // Where the file cannot be opened, as off Linux, every memory figure in the report is -1.
  QFile f(QStringLiteral("/proc/self/status"));
  if (!f.open(QIODevice::ReadOnly)) return -1;
  for (const QByteArray& line : f.readAll().split('\n')) {
    if (line.startsWith(key)) {
      // The key already ends in its colon, so one more character is skipped, the rest trimmed and
      // the first word read as kB: "VmRSS:\t 20480 kB" gives 20.0 MiB.
      return line.mid(qstrlen(key) + 1).trimmed().split(' ').value(0).toDouble() / 1024.0;
    }
  }
  return -1;
}

// "WxH" with both sides positive; an empty size otherwise.
QSize parseSize(const QString& text) {
  // "1280x720" gives 1280 by 720; "1280x", "0x720" or "1280X720" give an empty size, which the
  // caller rejects.
  const QStringList parts = text.split(QLatin1Char('x'));
  if (parts.size() != 2) return {};
  bool okW = false, okH = false;
  const int w = parts[0].toInt(&okW), h = parts[1].toInt(&okH);
  if (!okW || !okH || w <= 0 || h <= 0) return {};
  return {w, h};
}

int runUiLoad(const QStringList& args, int argc, char** argv) {
  int seconds = 60;
  QSize size;
  // Every argument error exits with status 2; a --seconds value that is not a number reads as 0
  // and then fails the positive check below.
  for (int i = 0; i < args.size(); ++i) {
    if (args[i] == QLatin1String("--seconds") && i + 1 < args.size()) {
      seconds = args[++i].toInt();
    } else if (args[i] == QLatin1String("--size") && i + 1 < args.size()) {
      size = parseSize(args[++i]);
      if (size.isEmpty()) {
        std::fprintf(stderr, "ui-load: --size needs WIDTHxHEIGHT, for example 1280x720\n");
        return 2;
      }
    } else if (args[i] == QLatin1String("-h") || args[i] == QLatin1String("--help")) {
      std::printf(
          "Usage: senvix_ppg ui-load [--seconds N] [--size WxH]\n"
          "Runs the application with the simulated sensor, starts a measurement and\n"
          "reports CPU time / wall time and memory over N seconds of the run (60).\n"
          "--size sets the window's size (the application opens at 400x800).\n");
      return 0;
    } else {
      std::fprintf(stderr, "ui-load: unknown argument '%s'\n", qPrintable(args[i]));
      return 2;
    }
  }
  if (seconds <= 0) {
    std::fprintf(stderr, "ui-load: --seconds needs a positive number\n");
    return 2;
  }
  // The application object is created only after the arguments pass, so --help and bad arguments
  // never open a window.
  QApplication app(argc, argv);
  QApplication::setApplicationName(QStringLiteral("senvix_ppg"));
  GuiSession session(true);
  if (!size.isEmpty()) session.window().resize(size);
  Navigator& nav = session.root()->navigator();
  QtScheduler& scheduler = session.scheduler();

  // Each step waits until its screen is on top of the navigator, so slow transitions just take
  // more ticks; the steps only move forward.
  enum class Step { skip, search, pick, start, running } step = Step::skip;
  double cpu0 = 0, wall0 = 0, rss0 = 0;
  int rc = 1;
  Scheduler::Handle poll = 0;
  // The lambdas capture locals by reference, which holds because they run only inside app.exec(),
  // and that returns before this function does.
  poll = scheduler.every(std::chrono::milliseconds(200), [&]() {
    Screen* top = nav.top();
    switch (step) {
      case Step::skip:
        if (auto* home = qobject_cast<MyHomePage*>(top)) {
          home->signInScreen()->_skipLogin();
          step = Step::search;
        }
        break;
      case Step::search:
        if (auto* s = qobject_cast<BlueToothSearchScreen*>(top)) {
          s->_startSearchingDevices();
          s->_startAnimation();
          s->_refrechSearchingDevices();
          step = Step::pick;
        }
        break;
      case Step::pick:
        // Waits until the scan has found a device and no connection is in progress, then takes the
        // first device in the list.
        if (auto* r = qobject_cast<BluetoothSearchResultScreen*>(top)) {
          if (r->bleController() && !r->bleController()->deviceList().isEmpty() &&
              !r->isConnecting()) {
            r->_onSelectDevice(r->bleController()->deviceList().first());
            step = Step::start;
          }
        }
        break;
      case Step::start:
        if (auto* f = qobject_cast<ContentsFrameScreen*>(top)) {
          if (auto* m = qobject_cast<MeasureScreen*>(f->currentTabScreen())) {
            m->onStartStopPressed();
            // The baselines are taken right after the run starts, so sign-in, search and connect
            // do not count toward the figures.
            cpu0 = cpuSeconds();
            wall0 = scheduler.elapsedMs() / 1000.0;
            rss0 = procStatusMiB("VmRSS:");
            step = Step::running;
            QTextStream(stdout) << "run started; measuring " << seconds << " s\n";
          }
        }
        break;
      case Step::running: {
        const double wall = scheduler.elapsedMs() / 1000.0 - wall0;
        // With the default 60 seconds, a cpu of 6.0 s over a wall of 60.0 s prints cpu/wall 10.0
        // %.
        if (wall >= seconds) {
          const double cpu = cpuSeconds() - cpu0;
          QTextStream(stdout) << QStringLiteral(
                                     "wall %1 s, cpu %2 s, cpu/wall %3 %, rss start %4 MiB, "
                                     "rss end %5 MiB, peak rss %6 MiB\n")
                                     .arg(wall, 0, 'f', 1)
                                     .arg(cpu, 0, 'f', 2)
                                     .arg(100.0 * cpu / wall, 0, 'f', 1)
                                     .arg(rss0, 0, 'f', 1)
                                     .arg(procStatusMiB("VmRSS:"), 0, 'f', 1)
                                     .arg(procStatusMiB("VmHWM:"), 0, 'f', 1);
          // rc becomes 0 only here, so if the fallback timer closes the app first the exit status
          // stays 1; cancelling the poll keeps the report from printing again while the close goes
          // through.
          rc = 0;
          scheduler.cancel(poll);
          nav.requestCloseApp();
        }
        break;
      }
    }
  });
  // Gives up when the flow does not reach the run.
  scheduler.after(std::chrono::seconds(seconds + 30), [&]() {
    // Fires seconds + 30 after scheduling, 90 s for the default, and closes the app even when a
    // late-started run has not yet reached its length.
    if (step != Step::running) std::fprintf(stderr, "ui-load: the run did not start\n");
    nav.requestCloseApp();
  });
  app.exec();
  return rc;
}

// Constructed during static initialisation, so the command is already in hostCommands() when main
// looks it up.
CommandRegistration reg(HostCommand{QStringLiteral("ui-load"),
                                    QStringLiteral("ui-load [--seconds N] [--size WxH]"),
                                    QStringLiteral("measure the GUI's CPU and memory during a "
                                                   "simulated run"),
                                    runUiLoad});

}  // namespace
