#include "model/json_text.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QStringList>

QString jsonValueText(const QJsonValue& value) {
  switch (value.type()) {
    case QJsonValue::Null:
    case QJsonValue::Undefined:
      return QStringLiteral("null");
    case QJsonValue::Bool:
      return value.toBool() ? QStringLiteral("true") : QStringLiteral("false");
    case QJsonValue::Double: {
      const double d = value.toDouble();
      return QString::number(d, 'g', 17);
    }
    case QJsonValue::String:
      return value.toString();
    case QJsonValue::Array: {
      QStringList parts;
      for (const QJsonValue& v : value.toArray()) parts << jsonValueText(v);
      return QStringLiteral("[") + parts.join(QStringLiteral(", ")) + QStringLiteral("]");
    }
    case QJsonValue::Object: {
      QStringList parts;
      const QJsonObject o = value.toObject();
      for (auto it = o.begin(); it != o.end(); ++it) {
        parts << it.key() + QStringLiteral(": ") + jsonValueText(it.value());
      }
      return QStringLiteral("{") + parts.join(QStringLiteral(", ")) + QStringLiteral("}");
    }
  }
  return {};
}
