#pragma once
// Text form of a decoded JSON value as the screens expect it: a list of texts becomes
// "[a, b]", an object "{key: value}", a text itself, a missing value "null".

#include <QJsonValue>
#include <QString>

QString jsonValueText(const QJsonValue& value);
