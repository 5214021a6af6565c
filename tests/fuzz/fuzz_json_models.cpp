// The records built from the server's JSON: an experiment ("expData" element) and a user
// ("userData"), from any bytes that parse.
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <cstddef>
#include <cstdint>

#include "model/experiment.h"
#include "model/user.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const QJsonDocument doc = QJsonDocument::fromJson(
      QByteArray::fromRawData(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size)));
  QJsonArray objects;
  if (doc.isObject()) objects.append(doc.object());
  if (doc.isArray()) objects = doc.array();
  for (const QJsonValue& v : objects) {
    if (!v.isObject()) continue;
    QString error;
    if (auto e = Experiments::fromJson(v.toObject(), &error)) e->labels();
    User::fromJson(v.toObject(), &error);
  }
  return 0;
}
