/*
 * Turns an HttpResponse into the result of the experiment-list and new-experiment calls, so that
 * any answer can be judged without a server. Each answer function sorts a response three ways. A
 * 2xx answer is decoded through decodeJsonBody. An answer with another status becomes an empty
 * result, or nullopt for 401 so that the caller can renew its tokens and repeat. A call with no
 * answer is logged and thrown as ServerError "network".
 */
#include "dataSource/exp_answers.h"

#include <QJsonArray>
#include <QJsonDocument>

#include "core/diag.h"
#include "dataSource/server_error.h"

// `ok` reports only whether parsing succeeded; a document that is neither an object nor an array
// still returns an empty value with `ok` true.
QJsonValue decodeJsonBody(const QByteArray& body, bool* ok) {
  QJsonParseError error{};
  const QJsonDocument doc = QJsonDocument::fromJson(body, &error);
  *ok = error.error == QJsonParseError::NoError;
  if (!*ok) return {};
  if (doc.isObject()) return doc.object();
  if (doc.isArray()) return doc.array();
  return {};
}

QString describeFailure(const HttpResponse& r) {
  return httpErrorKindName(r.error) + QStringLiteral(": ") + r.errorText;
}

std::optional<QList<Experiments>> expListAnswer(const HttpResponse& r) {
  if (r.isSuccess()) {
    // A 2xx other than 200, such as 204, is taken as an empty list without looking at the body.
    if (r.status != 200) return QList<Experiments>{};
    bool ok = false;
    const QJsonValue body = decodeJsonBody(r.body, &ok);
    if (!ok || !body.isObject() ||
        body.toObject().value(QStringLiteral("success")) != QJsonValue(true)) {
      return QList<Experiments>{};
    }
    QList<Experiments> list;
    const QJsonValue data = body.toObject().value(QStringLiteral("expData"));
    if (!data.isArray()) {
      diag(QStringLiteral("getMyExpList error: \"expData\" is not a list"));
      return QList<Experiments>{};
    }
    // One unusable element discards the whole list, not only itself. For example, a list of three
    // whose second item is not an object gives an empty list and one diagnostic line.
    for (const QJsonValue& v : data.toArray()) {
      QString error = QStringLiteral("an experiment is not an object");
      std::optional<Experiments> e =
          v.isObject() ? Experiments::fromJson(v.toObject(), &error) : std::nullopt;
      if (!e) {
        diag(QStringLiteral("getMyExpList error: ") + error);
        return QList<Experiments>{};
      }
      list << *e;
    }
    return list;
  }
  if (r.hasAnswer) {
    // 401 is the only refusal that asks the caller to renew and repeat; a 403 or 500 gives an
    // empty list.
    if (r.status == 401) return std::nullopt;
    return QList<Experiments>{};
  }
  diag(QStringLiteral("getMyExpList HTTP client error: ") + describeFailure(r));
  throw ServerError(QStringLiteral("network"), r.errorText);
}

std::optional<QJsonObject> newExpAnswer(const HttpResponse& r) {
  if (r.hasAnswer) diag(QStringLiteral("exp regist ") + QString::number(r.status));
  if (r.isSuccess()) {
    // As in the list answer, only 200 carries a body worth decoding; another 2xx gives an empty
    // object.
    if (r.status != 200) return QJsonObject{};
    bool ok = false;
    const QJsonValue body = decodeJsonBody(r.body, &ok);
    if (!ok || !body.isObject()) {
      diag(QStringLiteral("catch error:the answer is not a JSON object"));
      return QJsonObject{};
    }
    return body.toObject();
  }
  if (r.hasAnswer) {
    if (r.status == 401) return std::nullopt;
    diag(QStringLiteral("catch error:") + describeFailure(r));
    return QJsonObject{};
  }
  diag(QStringLiteral("postExp HTTP client error: ") + describeFailure(r));
  throw ServerError(QStringLiteral("network"), r.errorText);
}
