#pragma once
// Helpers for the GUI tests: find widgets by their visible text and press them.

#include <QAbstractButton>
#include <QApplication>
#include <QLabel>
#include <QTest>
#include <QWidget>

#include <chrono>
#include <functional>
#include <memory>

#include "bluetooth/sensor_central.h"
#include "bluetooth/simulated_sensor.h"
#include "core/controller_registry.h"
#include "core/virtual_scheduler.h"

#include "view/widgets/app_button.h"
#include "view/widgets/text.h"

namespace uitest {

inline bool isShown(const QWidget* w) {
  return w && w->isVisibleTo(w->window()) && w->isVisible();
}

// A visible label whose text (joiners removed, rich text stripped) contains `text`.
inline QLabel* findLabel(const QWidget* root, const QString& text) {
  for (QLabel* l : root->findChildren<QLabel*>()) {
    if (!l->isVisible()) continue;
    QString t = visibleText(l);
    if (l->textFormat() == Qt::RichText || t.contains(QLatin1Char('<'))) {
      t.remove(QRegularExpression(QStringLiteral("<[^>]*>")));
      t.replace(QStringLiteral("&nbsp;"), QStringLiteral(" "));
    }
    if (t.contains(text)) return l;
  }
  return nullptr;
}

inline QAbstractButton* findButton(const QWidget* root, const QString& text) {
  for (QAbstractButton* b : root->findChildren<QAbstractButton*>()) {
    if (b->isVisible() && b->text() == text) return b;
  }
  return nullptr;
}

inline void click(QWidget* w) {
  ASSERT_TRUE(w != nullptr);
  QTest::mouseClick(w, Qt::LeftButton, Qt::NoModifier, w->rect().center());
}

// Lets deleteLater and queued calls run.
inline void settle() {
  for (int i = 0; i < 3; ++i) {
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QCoreApplication::processEvents();
  }
}

// Advances the virtual clock in 10 ms steps, letting the event loop run between them.
inline void advance(VirtualScheduler& scheduler, std::chrono::milliseconds d) {
  using namespace std::chrono_literals;
  for (auto t = 0ms; t < d; t += 10ms) {
    scheduler.advance(10ms);
    QCoreApplication::processEvents();
  }
  settle();
}

// Ends a window that was linked to a simulated sensor: the link's disconnect finishes on the
// clock while the sensor is still there, then the controllers and the sensor go.
inline void closeWindowAndSensor(std::unique_ptr<QWidget>& window, VirtualScheduler& scheduler,
                                 SimulatedSensor*& sensor) {
  window.reset();
  uitest::advance(scheduler, std::chrono::seconds(1));
  ControllerRegistry::instance().clear();
  setDefaultSensorCentral(nullptr);
  delete sensor;
  sensor = nullptr;
}

// Waits (up to 5 s of real time, for network answers) until `done`, settling between checks.
inline bool waitUntil(const std::function<bool()>& done) {
  return QTest::qWaitFor(
      [&]() {
        settle();
        return done();
      },
      5000);
}

}  // namespace uitest
