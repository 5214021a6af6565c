#pragma once
// One of the user's experiments as the research server lists it ("expData" element).

#include <QJsonObject>
#include <QList>
#include <QString>
#include <QStringList>
#include <QVariantMap>

#include <optional>

class Experiments {
 public:
  QString expId;  // text form of the server's value: 17 -> "17", missing -> "null"
  std::optional<QString> isPrivate;
  std::optional<QString> expTitle;
  std::optional<QString> expStartDate;
  std::optional<QString> expEndDate;
  // Labels: maps with "eventName" (event code text, "0" = no event) and "explain".
  std::optional<QList<QVariantMap>> eventlabel;
  std::optional<QStringList> fileList;  // names of the files already uploaded
  std::optional<QString> dataType;      // index into Values::dataTypes, as text

  // Fails (nullopt, `error` set) when a text field holds a non-text, or "eventlabel" /
  // "fileList" hold a non-list (or a label is not an object).
  static std::optional<Experiments> fromJson(const QJsonObject& object, QString* error = nullptr);

  // The labels as setSelectedExp takes them (empty when absent).
  QList<QVariantMap> labels() const { return eventlabel.value_or(QList<QVariantMap>{}); }

  bool operator==(const Experiments&) const = default;
};
