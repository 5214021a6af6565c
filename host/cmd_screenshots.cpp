// senvix_ppg screenshots --out DIR: renders every screen in its telling states, offscreen, into
// PNG files named after the screen and the state.

#include <QApplication>
#include <QDir>
#include <QLabel>
#include <QTextStream>
#include <QVBoxLayout>

#include <cstdio>

#include "command.h"
#include "core/controller_registry.h"
#include "core/virtual_scheduler.h"
#include "view/navigator.h"
#include "view/setting_device_screens.h"
#include "view/setting_general_screens.h"
#include "view/tab_settings.h"
#include "view/theme.h"

using namespace std::chrono_literals;

namespace {

class Shooter {
 public:
  Shooter(const QString& dir, QWidget& window, VirtualScheduler& scheduler)
      : dir_(dir), window_(window), scheduler_(scheduler) {}

  // Lets layouts, deferred deletes and queued calls settle, then saves the window.
  bool shoot(const QString& name) {
    settle();
    const QString path = dir_.filePath(name + QStringLiteral(".png"));
    const bool ok = window_.grab().save(path);
    QTextStream(stdout) << (ok ? "wrote " : "FAILED ") << path << '\n';
    if (ok)
      ++count_;
    else
      ++failures_;
    return ok;
  }
  void settle() {
    for (int i = 0; i < 4; ++i) {
      QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
      QCoreApplication::processEvents();
    }
  }
  void advance(std::chrono::milliseconds d) {
    // In steps, so the event loop can deliver what each tick starts.
    const auto step = 10ms;
    for (auto t = 0ms; t < d; t += step) {
      scheduler_.advance(step);
      QCoreApplication::processEvents();
    }
  }
  int count() const { return count_; }
  int failures() const { return failures_; }

 private:
  QDir dir_;
  QWidget& window_;
  VirtualScheduler& scheduler_;
  int count_ = 0;
  int failures_ = 0;
};

// The settings tab and its pages, on a navigator of their own.
void shootSettings(Shooter& shot, Navigator& nav) {
  class Host : public Screen {
   public:
    explicit Host(Navigator& n) : Screen(n) {
      auto* box = new QVBoxLayout(this);
      box->setContentsMargins(0, 0, 0, 0);
      box->addWidget(new SettingsScreen(n));
    }
  };
  nav.replaceAll<Host>();
  shot.shoot(QStringLiteral("settings"));
  showVersionDialog(nav);
  shot.shoot(QStringLiteral("settings_version_dialog"));
  nav.closeAllDialogs();
  nav.push<InputDataSetting>();
  shot.shoot(QStringLiteral("settings_data_info"));
  nav.pop();
  nav.push<TermsSettingScreen>();
  shot.shoot(QStringLiteral("settings_terms"));
  nav.pop();
  nav.push<SensorLightSetting>();
  shot.shoot(QStringLiteral("settings_sensor_light"));
  nav.pop();
}

int runScreenshots(const QStringList& args, int argc, char** argv) {
  QString out;
  for (int i = 0; i < args.size(); ++i) {
    if (args[i] == QLatin1String("--out") && i + 1 < args.size()) {
      out = args[++i];
    } else if (args[i].startsWith(QLatin1String("--out="))) {
      out = args[i].mid(6);
    } else if (args[i] == QLatin1String("-h") || args[i] == QLatin1String("--help")) {
      std::printf(
          "Usage: senvix_ppg screenshots --out DIR\n"
          "Renders every screen offscreen into DIR/<screen>_<state>.png.\n");
      return 0;
    } else {
      std::fprintf(stderr, "screenshots: unknown argument '%s'\n", qPrintable(args[i]));
      return 2;
    }
  }
  if (out.isEmpty()) {
    std::fprintf(stderr, "screenshots: --out DIR is required\n");
    return 2;
  }
  if (!QDir().mkpath(out)) {
    std::fprintf(stderr, "screenshots: cannot create '%s'\n", qPrintable(out));
    return 1;
  }
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  applyAppTheme(app);

  VirtualScheduler scheduler;
  QWidget window;
  window.setWindowTitle(QStringLiteral("senvix_ppg"));
  window.resize(400, 800);
  auto* box = new QVBoxLayout(&window);
  box->setContentsMargins(0, 0, 0, 0);
  Shooter shot(out, window, scheduler);

  {
    Navigator nav(scheduler, ControllerRegistry::instance());
    box->addWidget(&nav);
    window.show();
    shootSettings(shot, nav);
    nav.closeAllNotices();
  }
  ControllerRegistry::instance().clear();
  QTextStream(stdout) << shot.count() << " screenshots in " << out << '\n';
  return shot.failures() == 0 ? 0 : 1;
}

CommandRegistration reg(HostCommand{
    QStringLiteral("screenshots"), QStringLiteral("screenshots --out DIR"),
    QStringLiteral("render every screen to PNG files (offscreen)"), runScreenshots});

}  // namespace
