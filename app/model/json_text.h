#pragma once
// Text form of a decoded JSON value as the screens expect it: a list of texts becomes
// "[a, b]", an object "{key: value}", a text itself, a missing value "null".
//
// QJsonObject keeps its keys sorted, which loses the order a peer wrote them in ("10" before
// "2", or another field's message first). The ordered helpers below read and write object
// texts in their written order.

#include <QByteArray>
#include <QJsonValue>
#include <QList>
#include <QPair>
#include <QString>

#include <optional>

QString jsonValueText(const QJsonValue& value);

// The text form of a JSON text, every object keeping the key order of the text; none when the
// text is not valid JSON.
std::optional<QString> orderedJsonText(const QByteArray& json);

// The members of a JSON object text in written order, each value as its own JSON text; none
// when the text is not a valid JSON object.
std::optional<QList<QPair<QString, QByteArray>>> jsonObjectMembers(const QByteArray& json);

// A JSON object text of text -> text entries, in the list's order.
QString orderedJsonObjectText(const QList<QPair<QString, QString>>& entries);
