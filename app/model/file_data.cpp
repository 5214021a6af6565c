/*
 * Converts a fileData record to and from a QVariantMap and prints it as one line in a fixed column
 * order. fromMap runs a Reader over every key. Required fields must be present with the exact
 * variant type, while optional ones may be missing or null. Only the first mismatch is reported,
 * and any mismatch discards the record. toMap writes absent optionals as invalid QVariants, which
 * toString prints as null.
 */
#include "model/file_data.h"

#include <QMetaType>

namespace {

// Integer and floating types count as numbers; a number held as text, or a bool, does not.
bool isNumber(const QVariant& v) {
  switch (v.typeId()) {
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Double:
    case QMetaType::Float:
      return true;
    default:
      return false;
  }
}

// Floating values fail even when whole, so 3.0 is not an integer.
bool isInteger(const QVariant& v) {
  switch (v.typeId()) {
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
      return true;
    default:
      return false;
  }
}

// A missing key gives an invalid QVariant; both that and a null value count as absent.
bool present(const QVariant& v) {
  return v.isValid() && !v.isNull();
}

// Field readers: they record the first failure and leave the field untouched.
struct Reader {
  const QVariantMap& map;
  QString error;

  // Only the first failure is kept. It names the key, the wanted kind, and the actual type name,
  // or null when the value is absent.
  void fail(const QString& key, const char* want) {
    if (error.isEmpty()) {
      const QVariant v = map.value(key);
      error = QStringLiteral("%1: expected %2, got %3")
                  .arg(key, QLatin1String(want),
                       present(v) ? QLatin1String(v.typeName()) : QStringLiteral("null"));
    }
  }
  void text(const QString& key, QString* out) {
    const QVariant v = map.value(key);
    // A required text must be a QString itself: age given as the number 30 fails instead of
    // converting.
    if (present(v) && v.typeId() == QMetaType::QString) {
      *out = v.toString();
    } else {
      fail(key, "text");
    }
  }
  void optText(const QString& key, std::optional<QString>* out) {
    const QVariant v = map.value(key);
    // An absent value leaves the optional as it was; a present value of the wrong type records a
    // failure.
    if (!present(v)) return;
    if (v.typeId() == QMetaType::QString) {
      *out = v.toString();
    } else {
      fail(key, "text or null");
    }
  }
  void number(const QString& key, double* out) {
    const QVariant v = map.value(key);
    if (present(v) && isNumber(v)) {
      *out = v.toDouble();
    } else {
      fail(key, "number");
    }
  }
  void optNumber(const QString& key, std::optional<double>* out) {
    const QVariant v = map.value(key);
    if (!present(v)) return;
    if (isNumber(v)) {
      *out = v.toDouble();
    } else {
      fail(key, "number or null");
    }
  }
  void integer(const QString& key, qint64* out) {
    const QVariant v = map.value(key);
    if (present(v) && isInteger(v)) {
      *out = v.toLongLong();
    } else {
      fail(key, "integer");
    }
  }
  void optInteger(const QString& key, std::optional<qint64>* out) {
    const QVariant v = map.value(key);
    if (!present(v)) return;
    if (isInteger(v)) {
      *out = v.toLongLong();
    } else {
      fail(key, "integer or null");
    }
  }
  void optFlag(const QString& key, std::optional<bool>* out) {
    const QVariant v = map.value(key);
    if (!present(v)) return;
    if (v.typeId() == QMetaType::Bool) {
      *out = v.toBool();
    } else {
      fail(key, "flag or null");
    }
  }
};

template <class T>
QVariant optional(const std::optional<T>& v) {
  // An absent value becomes an invalid QVariant, not a default-built T.
  return v ? QVariant::fromValue(*v) : QVariant();
}

}  // namespace

const QStringList& fileData::columns() {
  // The order in which toString prints the fields.
  static const QStringList kColumns = {
      QStringLiteral("id"),           QStringLiteral("duration"),    QStringLiteral("expId"),
      QStringLiteral("expTitle"),     QStringLiteral("subjectId"),   QStringLiteral("gender"),
      QStringLiteral("age"),          QStringLiteral("createdDate"), QStringLiteral("fileName"),
      QStringLiteral("filePath"),     QStringLiteral("fileSize"),    QStringLiteral("eventInfo"),
      QStringLiteral("dataRowCount"), QStringLiteral("eventCount"),  QStringLiteral("user")};
  return kColumns;
}

QVariantMap fileData::toMap() const {
  QVariantMap m;
  m.insert(QStringLiteral("id"), optional(id));
  m.insert(QStringLiteral("duration"), duration);
  m.insert(QStringLiteral("expId"), expId);
  m.insert(QStringLiteral("expTitle"), expTitle);
  m.insert(QStringLiteral("subjectId"), subjectId);
  m.insert(QStringLiteral("gender"), gender);
  m.insert(QStringLiteral("age"), age);
  m.insert(QStringLiteral("createdDate"), createdDate);
  m.insert(QStringLiteral("fileName"), fileName);
  m.insert(QStringLiteral("filePath"), filePath);
  m.insert(QStringLiteral("fileSize"), optional(fileSize));
  m.insert(QStringLiteral("eventInfo"), eventInfo);
  m.insert(QStringLiteral("dataRowCount"), optional(dataRowCount));
  m.insert(QStringLiteral("eventCount"), optional(eventCount));
  m.insert(QStringLiteral("user"), user);
  return m;
}

std::optional<fileData> fileData::fromMap(const QVariantMap& map, QString* error) {
  fileData d;
  // Every field is attempted even after a failure, but the first failure alone decides the
  // message.
  Reader r{map, {}};
  r.optInteger(QStringLiteral("id"), &d.id);
  r.number(QStringLiteral("duration"), &d.duration);
  r.text(QStringLiteral("expId"), &d.expId);
  r.text(QStringLiteral("expTitle"), &d.expTitle);
  r.text(QStringLiteral("subjectId"), &d.subjectId);
  r.text(QStringLiteral("gender"), &d.gender);
  r.text(QStringLiteral("age"), &d.age);
  r.text(QStringLiteral("createdDate"), &d.createdDate);
  r.text(QStringLiteral("fileName"), &d.fileName);
  r.text(QStringLiteral("filePath"), &d.filePath);
  r.optNumber(QStringLiteral("fileSize"), &d.fileSize);
  r.text(QStringLiteral("eventInfo"), &d.eventInfo);
  r.optFlag(QStringLiteral("isUploaded"), &d.isUploaded);
  r.optInteger(QStringLiteral("dataRowCount"), &d.dataRowCount);
  r.optText(QStringLiteral("eventCount"), &d.eventCount);
  r.integer(QStringLiteral("user"), &d.user);
  if (!r.error.isEmpty()) {
    if (error) *error = r.error;
    return std::nullopt;
  }
  return d;
}

QString fileData::toString() const {
  QStringList parts;
  const QVariantMap m = toMap();
  for (const QString& key : columns()) {
    const QVariant v = m.value(key);
    // Absent optionals print as null; other values use QVariant's text conversion.
    parts << key + QStringLiteral(": ") + (v.isNull() ? QStringLiteral("null") : v.toString());
  }
  return QStringLiteral("{") + parts.join(QStringLiteral(", ")) + QStringLiteral("}");
}
