#pragma once
// The recording catalogue: one SQLite table "dataList" in "dataList.db", kept in a fixed
// per-user data folder so that starting the program from another folder finds the same
// catalogue. SENVIX_DATA_DIR overrides the folder (tests, portable use).
//
// All calls are quick local SQLite work and run synchronously on the UI thread; the
// controller (DataListViewModel) offers them as awaitable operations.

#include <QList>
#include <QSqlDatabase>
#include <QString>

#include <optional>

#include "model/file_data.h"

class DatabaseHelper {
 public:
  // Every instance shares the one process-wide connection.
  DatabaseHelper() = default;

  static constexpr const char* kFileName = "dataList.db";
  static constexpr const char* kCreateTable =
      "CREATE TABLE dataList(id INTEGER PRIMARY KEY AUTOINCREMENT, duration REAL, expId TEXT, "
      "expTitle TEXT,subjectId TEXT,gender TEXT,age TEXT,createdDate TEXT,fileName TEXT,"
      "filePath TEXT,fileSize REAL,eventInfo TEXT, dataRowCount INTEGER, eventCount TEXT, "
      "user INTEGER)";

  // Folder holding the database: SENVIX_DATA_DIR when set, else the per-user application
  // data folder.
  static QString dataDirectory();
  static QString databasePath();

  // The open connection; opens (and on first creation, sets up) the file on first use. An
  // invalid/closed database when it cannot be opened.
  QSqlDatabase database();

  // New row id, or -1 on failure.
  qint64 insert(const fileData& record);
  // The user's rows, oldest first; empty when `userId` is none, on failure, or when any row
  // cannot be converted.
  QList<fileData> getDatas(std::optional<qint64> userId);
  // Removes the row and the files of its run: the raw file and the files beside it that carry
  // the same stamp (runFiles::filesOfRun; any may already be gone). Rows removed, or -1.
  int remove(qint64 id);

  // Closes the shared connection; the next call opens the (possibly different) file again.
  // For tests that switch SENVIX_DATA_DIR.
  static void closeConnection();
};
