/*
 * Turns JSON into the display text the screens show, in two ways. jsonValueText walks a value
 * QJsonDocument has already decoded, so object keys come out in QJsonObject's sorted order.
 * orderedJsonText and jsonObjectMembers scan the raw bytes instead, so members keep their written
 * order. The byte scanner runs only after QJsonDocument has accepted the text, so it tracks just
 * string state and bracket depth. It decodes keys and scalars by wrapping them in a one-element
 * array and parsing that. orderedJsonObjectText goes the other way and builds compact object text.
 */
#include "model/json_text.h"

#include <QJsonArray>
#include <QJsonDocument>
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
      // Seventeen significant digits give back the same double, and 'g' drops trailing zeros, so
      // 2.5 prints "2.5" and 3 prints "3".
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
  // Reached only for a type value outside the cases above, and gives an empty text.
  return {};
}

namespace {

bool isSpace(char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\r';
}

int skipSpace(const QByteArray& s, int i) {
  while (i < s.size() && isSpace(s[i])) ++i;
  return i;
}

// End (one past) of the JSON value that starts at `i`; the text is known to be valid JSON.
int valueEnd(const QByteArray& s, int i) {
  // Depth counts open brackets, so separators inside a nested container do not end the value.
  int depth = 0;
  bool inString = false;
  for (; i < s.size(); ++i) {
    const char c = s[i];
    if (inString) {
      // A backslash skips the next character, so the escaped quote in "a\"b" does not close the
      // string.
      if (c == '\\') {
        ++i;
      } else if (c == '"') {
        inString = false;
        if (depth == 0) return i + 1;
      }
    } else if (c == '"') {
      inString = true;
    } else if (c == '{' || c == '[') {
      ++depth;
    } else if (c == '}' || c == ']') {
      // A scalar ends just before its container's closer; in 12} the '}' is not part of the value.
      if (depth == 0) return i;
      if (--depth == 0) return i + 1;
    } else if (depth == 0 && (c == ',' || isSpace(c))) {
      return i;
    }
  }
  return i;
}

// The items of a JSON array or the members of an object that starts at `s[0]` (known valid),
// each as its own text; keys decoded.
QList<QPair<QString, QByteArray>> splitContainer(const QByteArray& s) {
  QList<QPair<QString, QByteArray>> out;
  const bool object = s.startsWith('{');
  // Starting at index 1 skips the opening '{' or '['.
  int i = skipSpace(s, 1);
  while (i < s.size() && s[i] != '}' && s[i] != ']') {
    QString key;
    if (object) {
      const int keyEnd = valueEnd(s, i);
      // The key is still quoted and escaped; parsing it as an array item decodes it.
      key = QJsonDocument::fromJson("[" + s.mid(i, keyEnd - i) + "]").array().first().toString();
      // Skips any spaces after the key, then the +1 steps over the ':'.
      i = skipSpace(s, keyEnd) + 1;  // the ':'
      i = skipSpace(s, i);
    }
    const int end = valueEnd(s, i);
    out.append({key, s.mid(i, end - i)});
    i = skipSpace(s, end);
    // Steps over one comma; the loop then stops at the container's closer.
    if (i < s.size() && s[i] == ',') i = skipSpace(s, i + 1);
  }
  return out;
}

QString orderedText(const QByteArray& value) {
  const QByteArray s = value.trimmed();
  if (s.startsWith('{') || s.startsWith('[')) {
    QStringList parts;
    for (const auto& [key, item] : splitContainer(s)) {
      parts << (s.startsWith('{') ? key + QStringLiteral(": ") : QString()) + orderedText(item);
    }
    return s.startsWith('{')
               ? QStringLiteral("{") + parts.join(QStringLiteral(", ")) + QStringLiteral("}")
               : QStringLiteral("[") + parts.join(QStringLiteral(", ")) + QStringLiteral("]");
  }
  // Scalars are decoded by the same array wrapping, then formatted by jsonValueText.
  return jsonValueText(QJsonDocument::fromJson("[" + s + "]").array().first());
}

bool isValidJson(const QByteArray& json) {
  QJsonParseError error{};
  QJsonDocument::fromJson(json, &error);
  return error.error == QJsonParseError::NoError;
}

}  // namespace

std::optional<QString> orderedJsonText(const QByteArray& json) {
  // Scalars at the top are wrapped so that the validity check accepts them as well.
  if (!isValidJson(json) && !isValidJson("[" + json + "]")) return std::nullopt;
  return orderedText(json);
}

std::optional<QList<QPair<QString, QByteArray>>> jsonObjectMembers(const QByteArray& json) {
  // Arrays and scalars are refused, so the caller only ever gets object members.
  if (!isValidJson(json) || !json.trimmed().startsWith('{')) return std::nullopt;
  return splitContainer(json.trimmed());
}

QString orderedJsonObjectText(const QList<QPair<QString, QString>>& entries) {
  // A one-element array gives each text its JSON escaping.
  const auto quoted = [](const QString& s) {
    const QString a =
        QString::fromUtf8(QJsonDocument(QJsonArray{s}).toJson(QJsonDocument::Compact));
    // Strips the surrounding brackets: ["a\"b"] becomes "a\"b", quotes and escapes kept.
    return a.mid(1, a.size() - 2);
  };
  QString out = QStringLiteral("{");
  for (qsizetype i = 0; i < entries.size(); ++i) {
    if (i > 0) out += QLatin1Char(',');
    out += quoted(entries[i].first) + QLatin1Char(':') + quoted(entries[i].second);
  }
  return out + QLatin1Char('}');
}
