#pragma once
// What the experiment calls make of the server's answer, kept apart from the calls so that
// any answer can be judged without a server.

#include <QJsonObject>
#include <QJsonValue>
#include <QList>

#include <optional>

#include "dataSource/http_response.h"
#include "model/experiment.h"

// The decoded body; `ok` false when it is not JSON.
QJsonValue decodeJsonBody(const QByteArray& body, bool* ok);
// "kind: text" of a call that failed, for diagnostic lines.
QString describeFailure(const HttpResponse& r);

// The user's experiments in server order, empty on any refusal or unusable answer; nullopt
// after a 401 (renew the tokens and ask again). Throws ServerError "network" when there was no
// answer.
std::optional<QList<Experiments>> expListAnswer(const HttpResponse& r);
// The server's object for a new experiment, empty on any refusal or unusable answer; nullopt
// after a 401. Throws ServerError "network" when there was no answer.
std::optional<QJsonObject> newExpAnswer(const HttpResponse& r);
