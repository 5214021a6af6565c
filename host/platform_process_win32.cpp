/*
 * Connects the Windows process set-up to the portable PlatformProcess interface. Constructing it
 * builds a Win32Process, which sets up the console and then COM. Arguments come from the UTF-16
 * command line, and argc and argv are ignored. followSystemTheme installs a native event filter at
 * most once, and that filter hands every Windows message to the title-bar code. The destructor
 * removes the filter only if it was installed and the application object still exists.
 */
#include "platform_process.h"

#include <QAbstractNativeEventFilter>
#include <QCoreApplication>

#include <string>

#include "win32_arguments.h"
#include "win32_process.h"
#include "win32_title_bar.h"

namespace {

// Applies the title-bar theme when a top-level window is shown and again when Windows reports
// a colour or theme change; never swallows the message.
class TitleBarThemeFilter : public QAbstractNativeEventFilter {
 public:
  bool nativeEventFilter(const QByteArray& eventType, void* message, qintptr*) override {
    if (eventType == "windows_generic_MSG") {
      const MSG* msg = static_cast<const MSG*>(message);
      senvix::win32::handleTitleBarMessage(msg->hwnd, msg->message, msg->wParam, msg->lParam);
    }
    // Returning false lets Qt and the window handle every message as usual, theme or not.
    return false;
  }
};

}  // namespace

struct PlatformProcess::Impl {
  senvix::win32::Win32Process process;
  TitleBarThemeFilter filter;
  bool filterInstalled = false;
};

PlatformProcess::PlatformProcess() : impl_(std::make_unique<Impl>()) {}

PlatformProcess::~PlatformProcess() {
  if (impl_->filterInstalled && QCoreApplication::instance() != nullptr) {
    QCoreApplication::instance()->removeNativeEventFilter(&impl_->filter);
  }
}

QStringList PlatformProcess::arguments(int, char**) const {
  QStringList args;
  for (const std::string& a : senvix::win32::processArguments()) {
    args << QString::fromUtf8(a.data(), static_cast<qsizetype>(a.size()));
  }
  return args;
}

void PlatformProcess::followSystemTheme() {
  if (impl_->filterInstalled || QCoreApplication::instance() == nullptr) return;
  QCoreApplication::instance()->installNativeEventFilter(&impl_->filter);
  impl_->filterInstalled = true;
}
