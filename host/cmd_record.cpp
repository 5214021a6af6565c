// senvix_ppg record: a headless measurement run, the same run as the measurement screen's,
// for scripted and long recordings. With --fast the run goes on the virtual clock, as fast as
// the processor allows.

#include <QCoreApplication>
#include <QLoggingCategory>
#include <QRegularExpression>
#include <QSocketNotifier>

#include <cmath>
#include <csignal>
#include <cstdio>
#include <memory>
#include <optional>

#include "algorithm/decimal.h"
#include "algorithm/hrvCalculator.h"
#include "bluetooth/ble_controller.h"
#include "bluetooth/replay_sensor.h"
#include "bluetooth/sensor_central.h"
#include "bluetooth/simulated_sensor.h"
#include "cli_account.h"
#include "command.h"
#include "core/controller_registry.h"
#include "core/diag.h"
#include "core/qt_scheduler.h"
#include "core/virtual_scheduler.h"
#include "experiment_run.h"
#include "measurement/event_codes.h"
#include "measurement/headless_run.h"
#include "measurement/measure_screen_state.h"
#include "utils.h"
#include "viewModel/exp_info_viewmodel.h"
#include "viewModel/setting_device_screen_viewmodel.h"
#include "viewModel/tab_data_list_viewmodel.h"

#ifndef Q_OS_WIN
#include <unistd.h>
#endif

namespace {

// One week, 7 × 24 × 3600 = 604800 s, the upper limit named in the help.
constexpr double kMaxDurationSeconds = 7 * 24 * 3600.0;

// Ctrl+C or a termination request ends a real-time run early, through the stop sequence.
volatile std::sig_atomic_t interrupted = 0;
// The handler only sets the flag. The runUntil predicate below polls it, and the stop sequence
// then runs outside signal context.
void onInterrupt(int) {
  interrupted = 1;
}

void printRecordHelp() {
  std::fputs(
      "Usage: senvix_ppg record [OPTIONS]\n\n"
      "Runs one measurement without the window: connects the sensor, runs the start\n"
      "sequence, records for the given time, runs the stop sequence and prints the paths of\n"
      "the raw, HR, HRV and counts files and of the run's JSON sidecar. One status line per\n"
      "second: elapsed time, heart rate, motion level and battery. Without --experiment\n"
      "nothing is added to the recording catalogue.\n\n"
      "  --sensor KIND        simulated (default), replay:PATH (a CSV of time,ppg[,ax,ay,az])\n"
      "                       or ble:NAME-OR-ID (a real sensor in range)\n"
      "  --duration SECONDS   how long to record (default 60, at most 604800)\n"
      "  --out DIR            folder for the files (default: Documents/Senvix Files)\n"
      "  --fast               run on the virtual clock as fast as possible (simulated and\n"
      "                       replay sensors only)\n"
      "  --filter on|off      PPG conditioning (default on)\n"
      "  --light 0|1|2        sensor light level: 0 minimum, 1 medium, 2 maximum (default)\n"
      "  --events MODE        none (default); manual: type an event number and Enter to mark\n"
      "                       the following rows (real time only, not on Windows); or\n"
      "                       presets:NAME@START-END,... with times in seconds from the start\n"
      "                       of the run, e.g. presets:rest@0-60,task@60-120\n"
      "  --verbose            print the diagnostic lines to stderr\n\n"
      "For an experiment of the signed-in user (see 'senvix_ppg login'); all four together:\n"
      "  --experiment ID      the run is made for this experiment: its event labels become\n"
      "                       the run's event list, and the stop adds the recording to the\n"
      "                       catalogue (see 'senvix_ppg data'). With --events presets: each\n"
      "                       NAME must be a label's description and marks that label's code.\n"
      "  --participant NAME   the participant's name or code\n"
      "  --gender 남|여\n"
      "  --age N              years\n\n"
      "Simulated sensor (times in seconds since the sensor came up, about the run's start):\n"
      "  --sim-hr BPM         constant heart rate (default 72)\n"
      "  --sim-hr-schedule T:BPM,...   heart-rate schedule; rates ramp between points and a\n"
      "                       repeated time makes a step: 0:70,60:70,60:120\n"
      "  --sim-motion T-T,... motion episodes, optionally T-T@INTENSITY (1 = brisk)\n"
      "  --seed N             random seed of the simulation (default 1)\n"
      "  --sim-drop T[-T]     the link drops at the first time and the sensor is back from\n"
      "                       the second (never without it); the run retries the link and\n"
      "                       prints each gap\n\n"
      "Ctrl+C ends the run early through the stop sequence; the files keep what was recorded.\n\n"
      "Exit status: 0 when the run was recorded (and catalogued), 1 when the sensor could not\n"
      "be used, a file or the catalogue row could not be written, nobody is signed in or the\n"
      "research server could not be reached, 2 on a bad option or an unknown experiment or\n"
      "event label.\n",
      stdout);
}

// The defaults match the help text. parseRecordArgs fills these fields and checks how they
// combine, before anything else in runRecord runs.
struct RecordOptions {
  enum class Sensor { simulated, replay, ble } sensor = Sensor::simulated;
  // Holds the text after the "replay:" or "ble:" prefix; it stays empty for the simulated sensor.
  QString sensorArgument;  // replay path or ble name/id
  // Seconds, from just above 0 up to kMaxDurationSeconds.
  double duration = 60;
  QString out;
  bool fast = false;
  bool filter = true;
  // Held as a double because it is passed straight to SettingDeviceViewModel::setSlider.
  double light = 2.0;
  int eventType = kEventTypeNone;
  // Each entry is {name, start, end}, with both times already formatted by durationToString.
  QList<QStringList> presets;
  bool verbose = false;
  SimulatedSensorConfig sim;
  // Set by any --sim-* option or --seed, so those options can be refused when a different sensor
  // is chosen.
  bool simOptionGiven = false;
  bool showHelp = false;
  // A run for an experiment (all four given) ends with a catalogue row.
  QString experiment;
  QString participant;
  // 0 for 남 and 1 for 여, as mapped in the --gender branch.
  std::optional<int> gender;
  std::optional<int> age;
};

// Preset times beyond this many seconds (about 31 700 years) are refused: they could not be
// written as a duration.
constexpr double kMaxPresetSeconds = 1e12;

// Used for durations, preset times, --sim-drop times and also the --sim-hr rate. It refuses
// non-numbers, NaN, infinities, negatives and values above kMaxPresetSeconds, and callers apply
// their own tighter ranges afterwards.
bool parseSeconds(const QString& text, double* out) {
  bool ok = false;
  const double v = text.toDouble(&ok);
  if (!ok || !std::isfinite(v) || v < 0 || v > kMaxPresetSeconds) return false;
  *out = v;
  return true;
}

// "NAME@START-END,..." with whole or fractional seconds.
bool parsePresetList(const QString& text, QList<QStringList>* presets, QString* error) {
  // An empty item, for example after a trailing comma, has no '@' and is refused.
  for (const QString& item : text.split(QLatin1Char(','))) {
    // The last '@' is used, so a name may itself contain '@': "a@b@0-5" gives the name "a@b".
    const qsizetype at = item.lastIndexOf(QLatin1Char('@'));
    const QString name = item.left(at).trimmed();
    // Splitting on '-' means a time written with an exponent such as "1e-3" gives three parts and
    // is refused.
    const QStringList span = item.mid(at + 1).split(QLatin1Char('-'));
    double start = 0, end = 0;
    // at is -1 when there is no '@' and 0 when the name is empty; both are refused.
    if (at <= 0 || name.isEmpty() || span.size() != 2 || !parseSeconds(span[0], &start) ||
        !parseSeconds(span[1], &end)) {
      *error = QStringLiteral("--events presets: '%1' is not NAME@START-END").arg(item);
      return false;
    }
    if (end < start) {
      *error = QStringLiteral("--events presets: '%1' ends before it starts").arg(item);
      return false;
    }
    // Seconds are rounded to whole microseconds before formatting, so 1.5 becomes 1500000 µs.
    auto text = [](double s) {
      return durationToString(std::chrono::microseconds(std::llround(s * 1e6)));
    };
    presets->append({name, text(start), text(end)});
  }
  return true;
}

// Options are read in order and a repeated option overrides the earlier one. The checks that
// involve more than one option run after the loop, once everything has been seen.
bool parseRecordArgs(const QStringList& args, RecordOptions* o, QString* error) {
  std::optional<double> simHr;
  std::optional<QString> schedule;
  for (int i = 0; i < args.size(); ++i) {
    QString a = args[i];
    QString value;
    bool inlineValue = false;
    // "--duration=30" is split at the first '=', so everything after it, including any further
    // '=', is the value. Only words starting with "--" are split this way.
    if (a.startsWith(QLatin1String("--")) && a.contains(QLatin1Char('='))) {
      value = a.section(QLatin1Char('='), 1);
      a = a.section(QLatin1Char('='), 0, 0);
      inlineValue = true;
    }
    // Without an inline value the next word is consumed and i advances, so a value that starts
    // with '-' is taken as a value and not as an option.
    auto take = [&]() -> bool {
      if (inlineValue) return true;
      if (i + 1 >= args.size()) {
        *error = a + QStringLiteral(" needs a value");
        return false;
      }
      value = args[++i];
      return true;
    };
    if (a == QLatin1String("-h") || a == QLatin1String("--help")) {
      o->showHelp = true;
    } else if (a == QLatin1String("--fast")) {
      o->fast = true;
    } else if (a == QLatin1String("--verbose")) {
      o->verbose = true;
    } else if (a == QLatin1String("--sensor")) {
      if (!take()) return false;
      if (value == QLatin1String("simulated")) {
        o->sensor = RecordOptions::Sensor::simulated;
      } else if (value.startsWith(QLatin1String("replay:")) && value.size() > 7) {
        o->sensor = RecordOptions::Sensor::replay;
        o->sensorArgument = value.mid(7);
      } else if (value.startsWith(QLatin1String("ble:")) && value.size() > 4) {
        o->sensor = RecordOptions::Sensor::ble;
        o->sensorArgument = value.mid(4);
      } else {
        *error = QStringLiteral("--sensor must be simulated, replay:PATH or ble:NAME-OR-ID");
        return false;
      }
    } else if (a == QLatin1String("--duration")) {
      if (!take()) return false;
      // parseSeconds accepts 0, so a positive duration is required separately, up to one week.
      if (!parseSeconds(value, &o->duration) || o->duration <= 0 ||
          o->duration > kMaxDurationSeconds) {
        *error = QStringLiteral("--duration needs a number of seconds above 0 (at most 604800)");
        return false;
      }
    } else if (a == QLatin1String("--out")) {
      if (!take()) return false;
      if (value.isEmpty()) {
        *error = QStringLiteral("--out needs a folder");
        return false;
      }
      o->out = value;
    } else if (a == QLatin1String("--filter")) {
      if (!take()) return false;
      if (value != QLatin1String("on") && value != QLatin1String("off")) {
        *error = QStringLiteral("--filter must be on or off");
        return false;
      }
      o->filter = value == QLatin1String("on");
    } else if (a == QLatin1String("--light")) {
      if (!take()) return false;
      // Only the exact strings "0", "1" and "2" are accepted, so "2.0" is refused before the
      // conversion.
      if (value != "0" && value != "1" && value != "2") {
        *error = QStringLiteral("--light must be 0, 1 or 2");
        return false;
      }
      o->light = value.toDouble();
    } else if (a == QLatin1String("--events")) {
      if (!take()) return false;
      if (value == QLatin1String("none")) {
        o->eventType = kEventTypeNone;
      } else if (value == QLatin1String("manual")) {
        o->eventType = kEventTypeManual;
      } else if (value.startsWith(QLatin1String("presets:"))) {
        o->eventType = kEventTypePresets;
        if (!parsePresetList(value.mid(8), &o->presets, error)) return false;
      } else {
        *error = QStringLiteral("--events must be none, manual or presets:NAME@START-END,...");
        return false;
      }
    } else if (a == QLatin1String("--experiment")) {
      if (!take()) return false;
      if (value.trimmed().isEmpty()) {
        *error = QStringLiteral("--experiment needs an experiment id");
        return false;
      }
      o->experiment = value.trimmed();
    } else if (a == QLatin1String("--participant")) {
      if (!take()) return false;
      if (value.isEmpty()) {
        *error = QStringLiteral("--participant needs a name");
        return false;
      }
      o->participant = value;
    } else if (a == QLatin1String("--gender")) {
      if (!take()) return false;
      if (value != QStringLiteral("남") && value != QStringLiteral("여")) {
        *error = QStringLiteral("--gender must be 남 or 여");
        return false;
      }
      o->gender = value == QStringLiteral("남") ? 0 : 1;
    } else if (a == QLatin1String("--age")) {
      if (!take()) return false;
      bool ok = false;
      const int age = value.toInt(&ok);
      // toInt alone would also accept a sign such as "+5"; the digits-only pattern refuses it.
      if (!ok || age < 0 || !value.contains(QRegularExpression(QStringLiteral("^[0-9]+$")))) {
        *error = QStringLiteral("--age needs a whole number of years");
        return false;
      }
      o->age = age;
    } else if (a == QLatin1String("--sim-hr")) {
      if (!take()) return false;
      double bpm = 0;
      // parseSeconds is reused here only to get a finite non-negative number; the rate must then
      // lie between 20 and 250 bpm.
      if (!parseSeconds(value, &bpm) || bpm < 20 || bpm > 250) {
        *error = QStringLiteral("--sim-hr needs a heart rate from 20 to 250 bpm");
        return false;
      }
      simHr = bpm;
      o->simOptionGiven = true;
    } else if (a == QLatin1String("--sim-hr-schedule")) {
      if (!take()) return false;
      // The schedule is only stored now; it is parsed after the loop, once the conflict with
      // --sim-hr has been checked.
      schedule = value;
      o->simOptionGiven = true;
    } else if (a == QLatin1String("--sim-motion")) {
      if (!take()) return false;
      QString why;
      if (!parseMotionEpisodes(value, &o->sim.physiology.motion, &why)) {
        *error = QStringLiteral("--sim-motion: ") + why;
        return false;
      }
      o->simOptionGiven = true;
    } else if (a == QLatin1String("--sim-drop")) {
      if (!take()) return false;
      const QStringList span = value.split(QLatin1Char('-'));
      double drop = 0, back = 0;
      // split always returns at least one part, so span[0] exists. "10" drops at 10 s and never
      // returns, "10-25" returns at 25 s, and "25-10" is refused because the return must come
      // after the drop.
      const bool ok = span.size() <= 2 && parseSeconds(span[0], &drop) &&
                      (span.size() == 1 || (parseSeconds(span[1], &back) && back > drop));
      if (!ok) {
        *error = QStringLiteral("--sim-drop needs T or T-T in seconds, the return after the drop");
        return false;
      }
      o->sim.dropConnectionAt = drop;
      if (span.size() == 2) o->sim.dropReturnAt = back;
      o->simOptionGiven = true;
    } else if (a == QLatin1String("--seed")) {
      if (!take()) return false;
      bool ok = false;
      o->sim.seed = value.toULongLong(&ok);
      if (!ok) {
        *error = QStringLiteral("--seed needs a whole number");
        return false;
      }
      o->simOptionGiven = true;
    } else {
      *error = QStringLiteral("unknown option '%1'").arg(args[i]);
      return false;
    }
  }
  // A constant rate and a schedule cannot both be given.
  if (simHr && schedule) {
    *error = QStringLiteral("give either --sim-hr or --sim-hr-schedule, not both");
    return false;
  }
  // A constant rate becomes a one-point schedule at time 0, so the simulation reads rates from the
  // schedule in both cases.
  if (simHr) o->sim.physiology.hrSchedule = {{0.0, *simHr}};
  if (schedule) {
    QString why;
    if (!parseHrSchedule(*schedule, &o->sim.physiology.hrSchedule, &why)) {
      *error = QStringLiteral("--sim-hr-schedule: ") + why;
      return false;
    }
  }
  // The simulation options would have no effect on a replay or BLE sensor, so they are refused.
  if (o->simOptionGiven && o->sensor != RecordOptions::Sensor::simulated) {
    *error = QStringLiteral("the --sim-* and --seed options need --sensor simulated");
    return false;
  }
  // The four experiment options are all or nothing: any one of them given requires all four.
  const bool anyParticipant = !o->participant.isEmpty() || o->gender || o->age;
  if ((!o->experiment.isEmpty() || anyParticipant) &&
      (o->experiment.isEmpty() || o->participant.isEmpty() || !o->gender || !o->age)) {
    *error = QStringLiteral("--experiment, --participant, --gender and --age go together");
    return false;
  }
  // A real sensor cannot be sped up to follow the virtual clock.
  if (o->fast && o->sensor == RecordOptions::Sensor::ble) {
    *error = QStringLiteral(
        "--fast needs the simulated or a replay sensor: a real sensor "
        "streams in real time");
    return false;
  }
  return true;
}

// Parameters live in the coroutine frame (a capturing lambda's would not).
QCoro::Task<> awaitInto(QCoro::Task<std::optional<SensorDevice>> task,
                        std::optional<SensorDevice>* out, bool* finished) {
  *out = co_await std::move(task);
  *finished = true;
}

QString fixedText2(double v) {
  return QString::fromStdString(decimal::formatFixed(v, 2));
}

// The steps are: options, help, application and diagnostic sinks, experiment check, clock, sensor,
// controllers, connection, start, timed recording, stop, then the report of paths and catalogue.
// Refusals of options exit with 2; failures of the sensor, the run or its files exit with 1, and
// an experiment check failure exits with the status prepareExperimentRun returns.
int runRecord(const QStringList& args, int argc, char** argv) {
  RecordOptions o;
  QString error;
  if (!parseRecordArgs(args, &o, &error)) {
    std::fprintf(stderr, "senvix_ppg record: %s (see record --help)\n", qPrintable(error));
    return 2;
  }
  // Help is shown only after the whole parse succeeds, so a bad option next to --help is still
  // reported as an error.
  if (o.showHelp) {
    printRecordHelp();
    return 0;
  }

  QCoreApplication app(argc, argv);
  // The sink captures o by reference and prints only when verbose.
  setDiagSink([&](const QString& line) {
    if (o.verbose) std::fprintf(stderr, "%s\n", line.toUtf8().constData());
  });
  // Without --verbose, Qt's own Bluetooth logging is silenced as well.
  if (!o.verbose) QLoggingCategory::setFilterRules(QStringLiteral("qt.bluetooth*=false"));
  // The HRV calculator's console lines are diagnostics like any other.
  RealTimeHRVCalculator::setDiagnosticSink(
      [](const std::string& line) { diag(QString::fromStdString(line)); });
  // The guard clears both sinks on every return path. Both lambdas capture locals of this function
  // or write to the process-wide diagnostic path.
  struct SinkReset {
    ~SinkReset() {
      setDiagSink({});
      RealTimeHRVCalculator::setDiagnosticSink({});
    }
  } sinkReset;

  // A run for an experiment: signed in and the experiment known before the sensor is touched.
  std::unique_ptr<CliAccount> account;
  // The account and experiment are checked before any sensor is touched, so an unknown experiment
  // fails without connecting anything.
  if (!o.experiment.isEmpty()) {
    useProgramIdentity();
    account = std::make_unique<CliAccount>(QStringLiteral("record"), o.verbose);
    const ExperimentRun run{o.experiment,      o.participant, o.gender.value_or(0),
                            o.age.value_or(0), o.eventType,   o.presets};
    // A non-zero status from the experiment check becomes the exit status.
    if (const int status = prepareExperimentRun(*account, run)) return status;
  }

  // The virtual clock starts at the real local time, so file names still tell when.
  std::unique_ptr<QtScheduler> realClock = std::make_unique<QtScheduler>();
  std::unique_ptr<VirtualScheduler> virtualClock;
  Scheduler* scheduler = realClock.get();
  if (o.fast) {
    virtualClock = std::make_unique<VirtualScheduler>(realClock->now());
    scheduler = virtualClock.get();
  }
  // In real time the virtual clock pointer is null and the driver works on the QtScheduler.
  ClockDriver clock(*scheduler, virtualClock.get());

  // The sensor outlives the controllers that talk to it.
  std::unique_ptr<BleCentral> central;
  std::optional<SensorDevice> device;
  QString sensorText;
  switch (o.sensor) {
    case RecordOptions::Sensor::simulated: {
      // The simulated and replay sensors know their device at once, so no scan is needed for them.
      auto sim = std::make_unique<SimulatedSensor>(*scheduler, o.sim);
      device = sim->device();
      sensorText = QStringLiteral("the simulated sensor");
      central = std::move(sim);
      break;
    }
    case RecordOptions::Sensor::replay: {
      auto replay = ReplaySensor::open(*scheduler, o.sensorArgument, {}, &error);
      if (!replay) {
        std::fprintf(stderr, "senvix_ppg record: %s\n", qPrintable(error));
        return 2;
      }
      device = replay->device();
      sensorText = QStringLiteral("the recording %1").arg(o.sensorArgument);
      central = std::move(replay);
      break;
    }
    // For BLE the device stays empty and is found by the scan below.
    case RecordOptions::Sensor::ble:
      central = makeSensorCentral(*scheduler, false);
      if (central->adapterState() != BleAdapterState::poweredOn) {
        std::fprintf(stderr, "senvix_ppg record: no usable Bluetooth adapter\n");
        return 1;
      }
      sensorText = QStringLiteral("the sensor %1").arg(o.sensorArgument);
      break;
  }

  int status = 0;
  {
    // The process-wide registry: the experiment controller's token refresh finds the account
    // controller there.
    ControllerRegistry& registry = ControllerRegistry::instance();
    // The guard clears the registry when this block ends, which is before central and the clocks
    // declared outside the block are destroyed.
    struct RegistryReset {
      ~RegistryReset() { ControllerRegistry::instance().clear(); }
    } registryReset;
    // The registry owns the controller; the raw pointer is only used inside this block.
    BleController* ble = registry.put(std::make_unique<BleController>(central.get()));
    if (!device) {
      std::printf("Looking for %s...\n", qPrintable(o.sensorArgument));
      std::fflush(stdout);
      std::optional<SensorDevice> found;
      bool finished = false;
      // The coroutine sets finished when findSensor completes. The wait allows 20000 on the clock,
      // more than the 15-second search itself.
      awaitInto(findSensor(*ble, *scheduler, o.sensorArgument, std::chrono::seconds(15)), &found,
                &finished);
      clock.runUntil([&] { return finished; }, 20000);
      // The scan is stopped whether or not a sensor was found.
      ble->stopScan();
      if (!found) {
        std::fprintf(stderr, "senvix_ppg record: no sensor matching '%s' was found\n",
                     qPrintable(o.sensorArgument));
        return 1;
      }
      device = found;
    }
    if (!connectSensor(*ble, *device, clock)) {
      std::fprintf(stderr, "senvix_ppg record: could not connect to %s\n", qPrintable(sensorText));
      return 1;
    }

    // Only a run without an experiment sets up the event settings here, taken from the
    // command-line options.
    if (!account) {
      ExpInfoViewModel* exp = registry.put(std::make_unique<ExpInfoViewModel>());
      exp->eventTypeSetter(o.eventType);
      if (o.eventType == kEventTypePresets) exp->setEventPresets(o.presets);
      if (o.eventType == kEventTypeManual) {
        // Entry 0 is the "no event" label and 1 to 5 are the numbers that can be typed.
        exp->setEventNames({QStringLiteral("이벤트 없음"), "1", "2", "3", "4", "5"});
      }
    }
    registry.put(std::make_unique<SettingDeviceViewModel>())->setSlider(o.light);

    MeasureScreenState state(*scheduler, registry);
    if (!o.out.isEmpty()) state.setRecordFolderOverride(o.out);
    state.setIsFilterOn(o.filter);

#ifndef Q_OS_WIN
    // Manual events: a number typed on a line marks the following rows.
    std::unique_ptr<QSocketNotifier> input;
    // Manual events are read only in real time; with --fast they are announced as unavailable
    // below.
    if (o.eventType == kEventTypeManual && !o.fast) {
      input = std::make_unique<QSocketNotifier>(STDIN_FILENO, QSocketNotifier::Read);
      QObject::connect(input.get(), &QSocketNotifier::activated, [&] {
        char buffer[64];
        // One byte of the buffer is left unused. A read of 0 or less (end of input or an error)
        // disables the notifier, which would otherwise keep firing.
        const ssize_t n = ::read(STDIN_FILENO, buffer, sizeof buffer - 1);
        if (n <= 0) {
          input->setEnabled(false);
          return;
        }
        bool ok = false;
        // A typed "3" marks event 3 on the following rows; negative numbers and text that is not a
        // number are ignored.
        const int event = QString::fromLocal8Bit(buffer, n).trimmed().toInt(&ok);
        if (ok && event >= 0) {
          state._eventSetter(event);
          std::printf("event %d\n", event);
          std::fflush(stdout);
        }
      });
    }
#endif

    std::printf("Recording %s s from %s%s...\n", qPrintable(QString::number(o.duration)),
                qPrintable(sensorText), o.fast ? " on the virtual clock" : "");
    std::fflush(stdout);
    if (o.eventType == kEventTypeManual && o.fast) {
      std::printf(
          "Manual events are marked in real time; on the virtual clock every row "
          "carries 0.\n");
    }
    state.startSequence();
    // The start sequence is given 5000 on the clock to make the run active.
    if (!clock.runUntil([&] { return state.isRunActive(); }, 5000)) {
      std::fprintf(stderr, "senvix_ppg record: the run did not start\n");
      return 1;
    }
    // An error reported at start is printed, but recording continues; it is checked again after
    // the stop.
    if (!state.recordingError().isEmpty()) {
      std::fprintf(stderr, "senvix_ppg record: %s\n", qPrintable(state.recordingError()));
    }

    QObject::connect(&state, &MeasureScreenState::gapRecorded, [&](const RunGap& gap) {
      std::printf("gap at row time %s s: %s s without the sensor\n",
                  qPrintable(fixedText2(gap.startRowTime)),
                  qPrintable(fixedText2(gap.lengthSeconds)));
    });
    qint64 seconds = 0;
    // The ticker runs on the chosen scheduler, so with --fast it prints one line per virtual
    // second and seconds counts virtual time.
    const auto printer = scheduler->every(std::chrono::seconds(1), [&] {
      ++seconds;
      std::printf("%s  HR %s bpm  motion %s  battery %d%%%s\n",
                  qPrintable(durationToStringWithComma(static_cast<double>(seconds))),
                  qPrintable(fixedText2(state.heartRate())),
                  qPrintable(fixedText2(state.motionLevel())), state.batteryPercent(),
                  state.isLinkLost() ? "  sensor link lost" : "");
      // In real time each status line is flushed at once; on the fast clock stdout stays buffered.
      if (!o.fast) std::fflush(stdout);
    });
    // For example, 60 s becomes 60000.
    const std::int64_t durationMs = std::llround(o.duration * 1000);
    // The flag is cleared and the handlers are installed only for the timed part of the run; the
    // previous handlers come back right after it.
    interrupted = 0;
    auto previousInt = std::signal(SIGINT, onInterrupt);
    auto previousTerm = std::signal(SIGTERM, onInterrupt);
    // The wait ends early on Ctrl+C or a termination request, otherwise when durationMs has passed
    // on the chosen clock.
    clock.runUntil([] { return interrupted != 0; }, durationMs);
    std::signal(SIGINT, previousInt);
    std::signal(SIGTERM, previousTerm);
    if (interrupted) std::printf("Interrupted after %lld s; stopping.\n", seconds);
    // The status ticker is cancelled before the stop sequence runs.
    scheduler->cancel(printer);

    std::optional<bool> catalogued;
    // The signal is connected before stopSequence so its result cannot be missed.
    QObject::connect(&state, &MeasureScreenState::catalogueStepFinished,
                     [&](bool added) { catalogued = added; });
    // With an account, stopSequence is asked to add the recording to the catalogue.
    state.stopSequence(account != nullptr);
    // The run must be inactive and no sequence may still be running, within 5000 on the clock.
    clock.runUntil([&] { return !state.isRunActive() && !state.isSequenceRunning(); }, 5000);
    closeSensorLink(*ble, clock);

    std::printf("raw: %s\nHR: %s\nHRV: %s\n", qPrintable(state.rawFilePath()),
                qPrintable(state.hrFilePath()), qPrintable(state.hrvFilePath()));
    std::printf("counts: %s\nsidecar: %s\n", qPrintable(state.countsFilePath()),
                qPrintable(state.sidecarFilePath()));
    // The paths are printed even when a file failed, and the failure still gives exit status 1.
    if (!state.recordingError().isEmpty()) {
      std::fprintf(stderr, "senvix_ppg record: %s\n", qPrintable(state.recordingError()));
      status = 1;
    }
    if (account) {
      DataListViewModel& rows = account->dataList();
      std::optional<qint64> id;
      // The catalogue row is matched by the raw file name; if several rows match, the last one
      // wins.
      for (const fileData& row : rows.fileDataList()) {
        if (row.fileName == state.rawFileName()) id = row.id;
      }
      // Success requires both that the signal reported the recording as added and that its row is
      // present in the list.
      if (catalogued.value_or(false) && id) {
        std::printf("catalogue: %lld (experiment %s)\n", static_cast<long long>(*id),
                    qPrintable(o.experiment));
      } else {
        account->fail(QStringLiteral("the recording could not be added to the catalogue"));
        status = 1;
      }
    }
    std::fflush(stdout);
  }
  return status;
}

const CommandRegistration registration(HostCommand{
    QStringLiteral("record"), QStringLiteral("record [--duration S] [--fast] [--out DIR] ..."),
    QStringLiteral("record one measurement run without the window"), runRecord});

}  // namespace
