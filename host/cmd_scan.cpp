// senvix_ppg scan: lists the sensors a scan finds, to check a real setup from a terminal.

#include <QCoreApplication>
#include <QLoggingCategory>
#include <QTextStream>

#include <cmath>
#include <cstdio>

#include "bluetooth/ble_controller.h"
#include "bluetooth/sensor_central.h"
#include "command.h"
#include "core/diag.h"
#include "core/qt_scheduler.h"
#include "host_options.h"

namespace {

void printScanHelp() {
  std::fputs(
      "Usage: senvix_ppg [--simulate] scan [--simulate] [--seconds N] [--verbose]\n\n"
      "Scans for Senvix sensors (devices advertising the sensor's services whose name\n"
      "contains \"Senvix\") and lists each one found with its identifier.\n\n"
      "  --simulate     also offer the simulated sensor \"Senvix-PPG-SIM\"\n"
      "  --seconds N    how long to scan (default 5, at most 3600)\n"
      "  --verbose      print the link's diagnostic lines to stderr\n\n"
      "Exit status: 0 when the scan ran (also when nothing was found), 1 when no usable\n"
      "Bluetooth adapter is available, 2 on a bad option.\n",
      stdout);
}

int runScan(const QStringList& args, int argc, char** argv) {
  // The global --simulate, given before the command name, sets the default; the command's own
  // --simulate can only turn it on.
  bool simulate = hostOptions().simulate;
  bool verbose = false;
  double seconds = 5.0;
  for (int i = 0; i < args.size(); ++i) {
    const QString& a = args[i];
    if (a == QLatin1String("--simulate")) {
      simulate = true;
    } else if (a == QLatin1String("--verbose")) {
      verbose = true;
    } else if (a == QLatin1String("-h") || a == QLatin1String("--help")) {
      printScanHelp();
      return 0;
    } else if (a == QLatin1String("--seconds") || a.startsWith(QLatin1String("--seconds="))) {
      QString value;
      if (a.contains(QLatin1Char('='))) {
        value = a.section(QLatin1Char('='), 1);
      } else if (i + 1 < args.size()) {
        value = args[++i];
      }
      bool ok = false;
      seconds = value.toDouble(&ok);
      // Accepted values are above 0 and at most 3600. NaN and infinity are rejected, so
      // "--seconds=0.5" passes and becomes a 500 ms timer below.
      if (!ok || !std::isfinite(seconds) || seconds <= 0 || seconds > 3600) {
        std::fprintf(stderr, "senvix_ppg scan: --seconds needs a number of seconds (0-3600)\n");
        return 2;
      }
    } else {
      std::fprintf(stderr, "senvix_ppg scan: unknown option '%s' (see scan --help)\n",
                   qPrintable(a));
      return 2;
    }
  }

  // The application is created only after option parsing, so help and option errors return without
  // it.
  QCoreApplication app(argc, argv);
  QStringList diagnostics;
  // The lambda captures diagnostics and verbose by reference. It stays valid because
  // setDiagSink({}) runs before either leaves scope.
  setDiagSink([&](const QString& line) {
    diagnostics << line;
    if (verbose) std::fprintf(stderr, "%s\n", line.toUtf8().constData());
  });
  // Qt Bluetooth explains a missing BlueZ at length; the one-line verdict below is enough.
  if (!verbose) {
    QLoggingCategory::setFilterRules(QStringLiteral("qt.bluetooth*=false\ndefault.warning=false"));
  }

  QtScheduler scheduler;
  std::unique_ptr<BleCentral> central = makeSensorCentral(scheduler, simulate);
  // A merged central combines the radio with the simulated sensor. The adapter state is taken from
  // its radio part, so the simulated sensor cannot hide a missing or switched-off adapter.
  auto* merged = qobject_cast<MergedSensorCentral*>(central.get());
  BleCentral* radio = merged ? merged->radio() : central.get();
  const BleAdapterState radioState = radio->adapterState();
  if (!simulate && radioState != BleAdapterState::poweredOn) {
    std::fprintf(stderr, "%s\n",
                 radioState == BleAdapterState::poweredOff
                     ? "The Bluetooth adapter is switched off."
                     : "No Bluetooth adapter is available.");
    setDiagSink({});
    return 1;
  }
  if (simulate && radioState != BleAdapterState::poweredOn) {
    std::printf("No usable Bluetooth adapter: only the simulated sensor is scanned.\n");
  }

  int status = 0;
  {
    // The scope makes the controller get destroyed before the sink is cleared at the end, so lines
    // it emits on teardown still reach a live list.
    BleController ble(central.get());
    ble.onInit();
    ble.startScan();
    // Scan errors are found in the collected diagnostics. mid(12) strips the 12-character "Scan
    // error: " prefix. Several such lines each print, and all of them set status to 1.
    if (!simulate) {
      for (const QString& line : diagnostics) {
        if (!line.startsWith(QLatin1String("Scan error: "))) continue;
        std::fprintf(stderr, "Scanning failed: %s\n", qPrintable(line.mid(12)));
        status = 1;
      }
    }
    if (status == 0) {
      std::printf("Scanning for %s s...\n", qPrintable(QString::number(seconds)));
      std::fflush(stdout);
      // The timer uses virtual milliseconds rounded from seconds, so 2.5 becomes 2500 ms. It only
      // quits the loop; stopScan follows.
      scheduler.after(Scheduler::Duration(std::llround(seconds * 1000)), [&app]() { app.quit(); });
      app.exec();
      ble.stopScan();
      const QList<SensorDevice> found = ble.deviceList();
      if (found.isEmpty()) {
        std::printf("No sensors found.\n");
      } else {
        // The name column is padded to 32 characters; longer names push the id to the right.
        std::printf("%-32s %s\n", "NAME", "ID");
        for (const SensorDevice& d : found) {
          std::printf("%-32s %s\n", d.nameText().toUtf8().constData(),
                      d.deviceId.toUtf8().constData());
        }
      }
    }
  }
  setDiagSink({});
  return status;
}

const CommandRegistration registration(HostCommand{
    QStringLiteral("scan"), QStringLiteral("scan [--simulate] [--seconds N]"),
    QStringLiteral("list the Senvix sensors in range (name, id)"), runScan});

}  // namespace
