// Conversion of catalogue rows: the type rules of each field.

#include <gtest/gtest.h>

#include <QVariantMap>

#include "model/file_data.h"

namespace {

// A row that fromMap accepts, with one value of the accepted type for each of the fifteen columns;
// expId and age are text, not numbers. The type rules change one key at a time from it.
QVariantMap validRow() {
  return QVariantMap{{QStringLiteral("id"), qint64(4)},
                     {QStringLiteral("duration"), 12.25},
                     {QStringLiteral("expId"), QStringLiteral("17")},
                     {QStringLiteral("expTitle"), QStringLiteral("실험")},
                     {QStringLiteral("subjectId"), QStringLiteral("P1")},
                     {QStringLiteral("gender"), QStringLiteral("여")},
                     {QStringLiteral("age"), QStringLiteral("30")},
                     {QStringLiteral("createdDate"), QStringLiteral("2024-10-24")},
                     {QStringLiteral("fileName"), QStringLiteral("20241024_101500_raw.csv")},
                     {QStringLiteral("filePath"), QStringLiteral("/tmp/20241024_101500_raw.csv")},
                     {QStringLiteral("fileSize"), 1.5},
                     {QStringLiteral("eventInfo"), QStringLiteral("{}")},
                     {QStringLiteral("dataRowCount"), qint64(600)},
                     {QStringLiteral("eventCount"), QStringLiteral("[{}]")},
                     {QStringLiteral("user"), qint64(5)}};
}

// isUploaded is a field but not a column, so toMap leaves it out even when it is set. A record
// without an id still gets an id key holding a null value.
TEST(FileData, ToMapHasTheFifteenColumnsAndANullIdForANewRecord) {
  fileData d = *fileData::fromMap(validRow());
  d.id.reset();
  d.isUploaded = true;
  const QVariantMap m = d.toMap();
  EXPECT_EQ(m.size(), 15);
  EXPECT_FALSE(m.contains(QStringLiteral("isUploaded")));
  EXPECT_TRUE(m.contains(QStringLiteral("id")));
  EXPECT_TRUE(m.value(QStringLiteral("id")).isNull());
  for (const QString& key : fileData::columns()) EXPECT_TRUE(m.contains(key)) << key.toStdString();
}

// Converting to a map and back gives an equal record, with no value lost or changed in type.
TEST(FileData, RoundTripKeepsEveryValue) {
  const std::optional<fileData> d = fileData::fromMap(validRow());
  ASSERT_TRUE(d);
  EXPECT_EQ(fileData::fromMap(d->toMap()), d);
}

struct Case {
  const char* key;
  QVariant value;
  bool accepted;
};

// id, fileSize, dataRowCount and eventCount may be missing; duration, expId and user may not. Each
// value must have its own type: numbers in text, or a number in a text column, are refused.
TEST(FileData, TypeRules) {
  const Case cases[] = {
      {"duration", QVariant(int(12)), true},  // an integer number is a number
      {"duration", QVariant(QStringLiteral("12")), false},
      {"duration", QVariant(), false},
      {"expId", QVariant(), false},  // required text missing
      {"expId", QVariant(qint64(17)), false},
      {"eventInfo", QVariant(QMetaType::fromType<QString>()), false},  // SQL NULL of a text column
      {"fileSize", QVariant(), true},
      {"fileSize", QVariant(QStringLiteral("1.5")), false},
      {"dataRowCount", QVariant(), true},
      {"dataRowCount", QVariant(2.5), false},
      {"eventCount", QVariant(), true},
      {"eventCount", QVariant(qint64(3)), false},
      {"id", QVariant(), true},
      {"user", QVariant(), false},
      {"user", QVariant(QStringLiteral("5")), false},
      {"isUploaded", QVariant(true), true},
      {"isUploaded", QVariant(qint64(1)), false},
  };
  for (const Case& c : cases) {
    QVariantMap row = validRow();
    // An invalid QVariant is inserted and then removed, so the key ends up missing; a typed null
    // QVariant is valid and stays in the row as a NULL value.
    if (c.value.isValid() || c.value.isNull()) row.insert(QLatin1String(c.key), c.value);
    if (!c.value.isValid()) row.remove(QLatin1String(c.key));
    QString error;
    const bool ok = fileData::fromMap(row, &error).has_value();
    EXPECT_EQ(ok, c.accepted) << c.key << " " << c.value.typeName() << " " << error.toStdString();
    if (!ok) {
      // The error text starts with the key that was refused, so a caller can tell which column
      // failed.
      EXPECT_TRUE(error.startsWith(QLatin1String(c.key))) << error.toStdString();
    }
  }
}

}  // namespace
