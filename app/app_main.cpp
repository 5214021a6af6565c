/*
 * Runs the application's start-up on the UI thread. It positions the window and schedules showing
 * it, then checks the SQL driver and writes the first debug-log entry. The readiness flag is set
 * as soon as the database check passes, before the log entry is written. Any failure is logged
 * with a stack trace, or sent to diag when the log cannot be written. The root screen is attached
 * whether or not the check succeeded.
 */
#include "app_main.h"

#include <QCursor>
#include <QGuiApplication>
#include <QScreen>
#include <QSqlDatabase>
#include <QSqlError>
#include <QTimer>
#include <QWidget>

#include "core/debug_log.h"
#include "core/diag.h"
#include "core/stack_trace.h"
#include "view/my_app.h"

namespace {
bool g_sqliteReady = false;
constexpr char kSqlLayerId[] = "QtSql/SQLite";
}  // namespace

bool sqliteReady() {
  return g_sqliteReady;
}

bool checkSqlite(const QString& driver, QString* error) {
  if (!QSqlDatabase::isDriverAvailable(driver)) {
    if (error) *error = QStringLiteral("SQL driver %1 is not available").arg(driver);
    return false;
  }
  const QString name = QStringLiteral("senvix_startup_check");
  bool ok = false;
  {
    // The database handle sits in its own scope, so it is destroyed before removeDatabase; Qt
    // warns when a connection is removed while still in use.
    QSqlDatabase db = QSqlDatabase::addDatabase(driver, name);
    db.setDatabaseName(QStringLiteral(":memory:"));
    ok = db.open();
    if (!ok && error) *error = db.lastError().text();
    db.close();
  }
  QSqlDatabase::removeDatabase(name);
  return ok;
}

void prepareWindow(QWidget* window) {
  // Clearing the minimized, maximized and full-screen states first lets the resize and move take
  // effect.
  window->setWindowState(window->windowState() &
                         ~(Qt::WindowMinimized | Qt::WindowMaximized | Qt::WindowFullScreen));
  window->resize(400, 800);
  QScreen* screen = QGuiApplication::screenAt(QCursor::pos());
  if (!screen) screen = QGuiApplication::primaryScreen();
  if (screen) {
    const QRect area = screen->availableGeometry();
    // Subtracting half of 400 x 800 centres the window on the screen's available area.
    window->move(area.center() - QPoint(200, 400));
  }
}

void startApplication(QWidget* window, const StartupOptions& options) {
  if (window) {
    prepareWindow(window);
    // Shown from the event loop, as the platform's window control does: the rest of start-up
    // does not wait for it.
    QTimer::singleShot(0, window, [window]() {
      window->show();
      window->raise();
      window->activateWindow();
    });
  }

  QString error;
  bool ok = checkSqlite(options.sqlDriver, &error);
  if (ok) {
    g_sqliteReady = true;
    ok = logToFile(QStringLiteral("앱 시작됨"));
    if (!ok) error = QStringLiteral("debug_log.txt could not be written");
  }
  if (!ok) {
    const QString entry = QStringLiteral("%1 초기화 오류 발생: %2\n%3")
                              .arg(QLatin1String(kSqlLayerId), error, currentStackTrace());
    if (!logToFile(entry)) diag(entry);
  }
  if (window) attachRootScreen(window, options.scheduler);
}
