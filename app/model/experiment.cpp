/*
 * Builds an Experiments record from one server JSON object. Missing or null keys count as absent,
 * and a key of the wrong kind fails the read. The two readers share one failure text, so only the
 * first problem is reported, and the rest of the object is still walked before the read fails.
 */
#include "model/experiment.h"

#include <QJsonArray>

#include "model/json_text.h"

std::optional<Experiments> Experiments::fromJson(const QJsonObject& o, QString* error) {
  QString failure;
  auto optText = [&](const char* key, std::optional<QString>* out) {
    const QJsonValue v = o.value(QLatin1String(key));
    if (v.isUndefined() || v.isNull()) return;
    if (!v.isString()) {
      if (failure.isEmpty()) failure = QStringLiteral("%1 is not a text").arg(QLatin1String(key));
      return;
    }
    if (out) *out = v.toString();
  };
  auto optList = [&](const char* key) -> std::optional<QJsonArray> {
    const QJsonValue v = o.value(QLatin1String(key));
    if (v.isUndefined() || v.isNull()) return std::nullopt;
    if (!v.isArray()) {
      if (failure.isEmpty()) failure = QStringLiteral("%1 is not a list").arg(QLatin1String(key));
      return std::nullopt;
    }
    return v.toArray();
  };

  Experiments e;
  const QJsonValue id = o.value(QStringLiteral("expId"));
  // Only a missing key gives the fixed text; any present value, null included, goes through
  // jsonValueText.
  e.expId = id.isUndefined() ? QStringLiteral("null") : jsonValueText(id);
  optText("isPrivate", &e.isPrivate);
  optText("expTitle", &e.expTitle);
  optText("expStartDate", &e.expStartDate);
  optText("expEndDate", &e.expEndDate);
  optText("dataType", &e.dataType);
  // These keys are not stored, but a non-text value in any of them still fails the read.
  for (const char* key : {"expSummary", "expMethod", "expEthics", "created_at", "edited_at"}) {
    optText(key, nullptr);
  }
  if (auto labels = optList("eventlabel")) {
    QList<QVariantMap> maps;
    for (const QJsonValue& v : *labels) {
      if (!v.isObject()) {
        if (failure.isEmpty()) failure = QStringLiteral("eventlabel holds a non-object");
        // The first non-object stops the loop, and the failure then discards the whole record.
        break;
      }
      maps << v.toObject().toVariantMap();
    }
    e.eventlabel = maps;
  }
  if (auto files = optList("fileList")) {
    QStringList names;
    // Elements of any JSON kind are turned into text, so this list never fails on its elements.
    for (const QJsonValue& v : *files) names << jsonValueText(v);
    e.fileList = names;
  }
  if (!failure.isEmpty()) {
    if (error) *error = failure;
    return std::nullopt;
  }
  return e;
}
