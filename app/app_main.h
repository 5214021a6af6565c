#pragma once
// Start-up of the application logic: window preparation, SQLite check, the debug-log entry,
// then the root screen.

#include <QString>

class QWidget;

class Scheduler;

struct StartupOptions {
  // SQL driver tried by the SQLite check; overridable so the failure path can be exercised.
  QString sqlDriver = QStringLiteral("QSQLITE");
  // The clock of the screens; none: a real-time scheduler owned by the window.
  Scheduler* scheduler = nullptr;
};

// Loads the SQL driver and opens/closes an in-memory database. On failure `error` says why.
bool checkSqlite(const QString& driver, QString* error);
// True once checkSqlite succeeded in this process: the catalogue may open its database.
bool sqliteReady();

// 400 x 800, restored, centred on the screen that holds the mouse pointer (else the primary).
void prepareWindow(QWidget* window);

// The whole start-up sequence, on the UI thread, after the host created `window`; it ends
// by attaching the root screen MyApp to the window.
void startApplication(QWidget* window, const StartupOptions& options = {});
