#pragma once
// One catalogue row: a raw recording file and the facts of the run that made it.

#include <QList>
#include <QString>
#include <QStringList>
#include <QVariantMap>

#include <optional>

class fileData {
 public:
  std::optional<qint64> id;  // absent in a new record; SQLite assigns it
  double duration = 0;       // seconds, rounded to 2 decimals
  QString expId;
  QString expTitle;
  QString subjectId;
  QString gender;  // "남" or "여"
  QString age;
  QString createdDate;  // "yyyy-MM-dd"
  QString fileName;
  QString filePath;
  std::optional<double> fileSize;  // MiB; 0 when the file could not be read
  QString eventInfo;               // JSON object: event code text -> description
  std::optional<bool> isUploaded;  // never stored; set in memory by the saved-data screens
  std::optional<qint64> dataRowCount;
  std::optional<QString> eventCount;  // JSON array with one object: code text -> row count
  qint64 user = 0;                    // 0 when nobody was signed in

  // The 15 stored columns, in table order.
  static const QStringList& columns();

  // The 15 stored keys (no "isUploaded"); an absent optional gives a null value, so that a
  // new record's id is assigned by SQLite.
  QVariantMap toMap() const;

  // Reads the 15 keys plus "isUploaded". A required value that is missing, null or of another
  // type fails the conversion: nullopt with `error` saying which key.
  static std::optional<fileData> fromMap(const QVariantMap& map, QString* error = nullptr);

  // Readable form for diagnostic lines.
  QString toString() const;

  bool operator==(const fileData&) const = default;
};
