/*
 * Keeps the recording catalogue in SQLite through one named connection that database() opens and
 * sets up on first use. insert, getDatas and remove each call database() first, so any of them can
 * be the one that creates the file. Each checks isOpen and reports a failure with a diag line and
 * a -1 or empty result. Rows pass between fileData::toMap/fromMap and SQL as maps, with column
 * order from fileData::columns(). remove deletes the row's raw file and its counts companion
 * before deleting the row itself.
 */
#include "service/database_helper.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QStandardPaths>

#include "core/diag.h"

namespace {

const QString kConnection = QStringLiteral("senvix_catalogue");
constexpr int kSchemaVersion = 1;

// Builds diagnostic text only; null fields print as "null", and fields follow QVariantMap's sorted
// key order.
QString rowsText(const QList<QVariantMap>& rows) {
  QStringList parts;
  for (const QVariantMap& row : rows) {
    QStringList fields;
    for (auto it = row.begin(); it != row.end(); ++it) {
      fields << it.key() + QStringLiteral(": ") +
                    (it.value().isNull() ? QStringLiteral("null") : it.value().toString());
    }
    parts << QStringLiteral("{") + fields.join(QStringLiteral(", ")) + QStringLiteral("}");
  }
  return QStringLiteral("[") + parts.join(QStringLiteral(", ")) + QStringLiteral("]");
}

QList<QVariantMap> fetchAll(QSqlQuery& q) {
  QList<QVariantMap> rows;
  while (q.next()) {
    const QSqlRecord rec = q.record();
    QVariantMap row;
    for (int i = 0; i < rec.count(); ++i) row.insert(rec.fieldName(i), q.value(i));
    rows << row;
  }
  return rows;
}

// Creating the table and setting the version share one transaction, so a failure leaves the
// version at 0 and the next open tries again.
bool setUp(QSqlDatabase& db, QString* error) {
  QSqlQuery q(db);
  if (!q.exec(QStringLiteral("PRAGMA user_version")) || !q.next()) {
    *error = q.lastError().text();
    return false;
  }
  const int version = q.value(0).toInt();
  if (version >= kSchemaVersion) return true;
  // Version 0 -> 1: a new file gets the table, and nothing else.
  if (!db.transaction()) {
    *error = db.lastError().text();
    return false;
  }
  QSqlQuery create(db);
  if (!create.exec(QString::fromLatin1(DatabaseHelper::kCreateTable)) ||
      !create.exec(QStringLiteral("PRAGMA user_version = %1").arg(kSchemaVersion))) {
    *error = create.lastError().text();
    db.rollback();
    return false;
  }
  if (!db.commit()) {
    *error = db.lastError().text();
    return false;
  }
  return true;
}

}  // namespace

QString DatabaseHelper::dataDirectory() {
  const QString overridden = qEnvironmentVariable("SENVIX_DATA_DIR");
  if (!overridden.isEmpty()) return overridden;
  QString dir = QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
  if (dir.isEmpty()) dir = QDir::homePath() + QStringLiteral("/.senvix_ppg");
  return dir;
}

QString DatabaseHelper::databasePath() {
  return QDir(dataDirectory()).filePath(QString::fromLatin1(kFileName));
}

QSqlDatabase DatabaseHelper::database() {
  if (QSqlDatabase::contains(kConnection)) {
    // An existing but closed connection, for example after a failed setup, falls through and is
    // opened again.
    QSqlDatabase db = QSqlDatabase::database(kConnection, false);
    if (db.isOpen()) return db;
  }
  const QString path = databasePath();
  QDir().mkpath(QFileInfo(path).absolutePath());
  // The registered connection is reused, because adding another under the same name would replace
  // it.
  QSqlDatabase db = QSqlDatabase::contains(kConnection)
                        ? QSqlDatabase::database(kConnection, false)
                        : QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), kConnection);
  db.setDatabaseName(path);
  if (!db.open()) {
    diag(QStringLiteral("Error opening database ") + path + QStringLiteral(": ") +
         db.lastError().text());
    return db;
  }
  QString error;
  if (!setUp(db, &error)) {
    diag(QStringLiteral("Error creating database ") + path + QStringLiteral(": ") + error);
    // Closing after a failed setup makes every caller's isOpen check fail instead of using a file
    // that has no table.
    db.close();
  }
  return db;
}

void DatabaseHelper::closeConnection() {
  if (!QSqlDatabase::contains(kConnection)) return;
  {
    QSqlDatabase db = QSqlDatabase::database(kConnection, false);
    db.close();
  }
  QSqlDatabase::removeDatabase(kConnection);
}

qint64 DatabaseHelper::insert(const fileData& record) {
  QSqlDatabase db = database();
  const QVariantMap map = record.toMap();
  QStringList names;
  QStringList marks;
  for (const QString& column : fileData::columns()) {
    names << column;
    marks << QStringLiteral("?");
  }
  QSqlQuery q(db);
  // Each step runs only if the previous one succeeded, so a closed database never reaches prepare.
  // The 15 columns give 15 "?" marks.
  const bool ok = db.isOpen() &&
                  q.prepare(QStringLiteral("INSERT INTO dataList (%1) VALUES (%2)")
                                .arg(names.join(QLatin1Char(',')), marks.join(QLatin1Char(',')))) &&
                  [&] {
                    // Values are bound in the same column order as the marks. An absent id binds
                    // NULL, so SQLite assigns the key.
                    for (const QString& column : fileData::columns()) q.addBindValue(map[column]);
                    return q.exec();
                  }();
  if (!ok) {
    diag(QStringLiteral("Insert failed: ") +
         (db.isOpen() ? q.lastError().text() : QStringLiteral("database not open")));
    return -1;
  }
  const qint64 id = q.lastInsertId().toLongLong();
  diag(QStringLiteral("Insert success! Note ID: ") + QString::number(id));
  return id;
}

QList<fileData> DatabaseHelper::getDatas(std::optional<qint64> userId) {
  QSqlDatabase db = database();
  // database() has already run, so the connection is opened even when no user is given.
  if (!userId) {
    diag(QStringLiteral("Error: userId is null"));
    return {};
  }
  QSqlQuery q(db);
  if (!db.isOpen() || !q.prepare(QStringLiteral("SELECT * FROM dataList WHERE user = ?"))) {
    diag(QStringLiteral("Error reading notes: ") +
         (db.isOpen() ? q.lastError().text() : QStringLiteral("database not open")));
    return {};
  }
  // Only the given user's rows are returned.
  q.addBindValue(*userId);
  if (!q.exec()) {
    diag(QStringLiteral("Error reading notes: ") + q.lastError().text());
    return {};
  }
  const QList<QVariantMap> rows = fetchAll(q);
  if (rows.isEmpty()) {
    diag(QStringLiteral("No notes found in the database."));
  } else {
    diag(QStringLiteral("Notes successfully retrieved: ") + rowsText(rows));
  }
  QList<fileData> result;
  for (const QVariantMap& row : rows) {
    QString error;
    std::optional<fileData> record = fileData::fromMap(row, &error);
    if (!record) {
      // One unreadable row hides the whole list rather than showing a partial one.
      diag(QStringLiteral("Error reading notes: ") + error);
      return {};
    }
    result << *record;
  }
  return result;
}

namespace {
// The unconditioned PPG kept beside a raw file (Senvix_raw_X.csv -> Senvix_counts_X.csv)
// goes with it; the HR and HRV files stay.
void removeCountsFileOf(const QString& rawPath) {
  const QFileInfo raw(rawPath);
  const qsizetype at = raw.fileName().indexOf(QLatin1String("_raw_"));
  if (at < 0) return;
  const QString name = QString(raw.fileName()).replace(at, 5, QStringLiteral("_counts_"));
  const QFileInfo counts(raw.dir(), name);
  if (!counts.isFile()) return;
  QFile file(counts.filePath());
  if (file.remove()) {
    diag(QStringLiteral("File deleted: ") + counts.filePath());
  } else {
    diag(QStringLiteral("Error deleting file: ") + file.errorString());
  }
}
}  // namespace

int DatabaseHelper::remove(qint64 id) {
  QSqlDatabase db = database();
  QSqlQuery q(db);
  // The file path is read before the delete, since the row is the only record of where the file
  // is.
  if (!db.isOpen() || !q.prepare(QStringLiteral("SELECT filePath FROM dataList WHERE id = ?"))) {
    diag(QStringLiteral("Error reading notes: ") +
         (db.isOpen() ? q.lastError().text() : QStringLiteral("database not open")));
    return -1;
  }
  q.addBindValue(id);
  if (!q.exec()) {
    diag(QStringLiteral("Error reading notes: ") + q.lastError().text());
    return -1;
  }
  const QList<QVariantMap> rows = fetchAll(q);
  diag(QStringLiteral("delete Result : ") + rowsText(rows));
  // With no matching row no file is touched, but the DELETE still runs and gives 0.
  if (!rows.isEmpty()) {
    const QString path = rows.first().value(QStringLiteral("filePath")).toString();
    diag(QStringLiteral("file Path is ") + path);
    const QFileInfo info(path);
    // Only a regular file is ever removed: a row pointing at a folder must not empty it.
    if (!path.isEmpty() && info.exists() && info.isFile()) {
      QFile file(path);
      if (file.remove()) {
        diag(QStringLiteral("File deleted: ") + path);
      } else {
        diag(QStringLiteral("Error deleting file: ") + file.errorString());
      }
    } else if (!path.isEmpty() && info.exists()) {
      diag(QStringLiteral("Error deleting file: not a regular file: ") + path);
    } else {
      diag(QStringLiteral("File not exist: ") + path);
    }
    // The counts file is tried whatever happened to the raw file.
    removeCountsFileOf(path);
  }
  QSqlQuery del(db);
  if (!del.prepare(QStringLiteral("DELETE FROM dataList WHERE id = ?"))) {
    diag(QStringLiteral("Error reading notes: ") + del.lastError().text());
    return -1;
  }
  del.addBindValue(id);
  if (!del.exec()) {
    diag(QStringLiteral("Error reading notes: ") + del.lastError().text());
    return -1;
  }
  // At most 1, because id is the primary key.
  return del.numRowsAffected();
}
