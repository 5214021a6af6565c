/*
 * Wraps the server's HTTP endpoints for accounts and experiments as coroutines that await
 * HttpClient::send. Each response becomes a value, an empty result or a thrown ServerError whose
 * first text is a short kind such as "network", "error", "fail" or "email". DataSourceUser handles
 * sign-in, sign-up and token checks and stores tokens through tokenService. DataSourceExperiments
 * runs each call through withRefresh, which reads the stored access token and makes one attempt.
 * On an empty optional, which the shown attempts return for a 401, it asks renewAfter401 whether
 * to repeat.
 */
#include "dataSource/data_source.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QPointer>

#include "core/diag.h"
#include "core/qt_scheduler.h"
#include "dataSource/exp_answers.h"
#include "service/login_expiry.h"

namespace {

// Compared with the first non_field_errors entry of a refused sign-in to report the "email" kind.
const QString kEmailRequired = QStringLiteral("이메일 인증이 필요합니다");
// Searched for in a refused upload's body; when present the upload throws the "exp" kind.
const QString kUnknownExperiment = QStringLiteral("RelatedModel instance not found");

// A plain text form part: the value as UTF-8, with empty file name and content type.
HttpFormPart field(const char* name, const QString& value) {
  return HttpFormPart{QString::fromLatin1(name), value.toUtf8(), {}, {}};
}

// Bearer authorization plus a JSON content type, used for the token check and experiment calls;
// the upload sets only the authorization header.
QList<QPair<QByteArray, QByteArray>> jsonHeaders(const QString& access) {
  return {{"Authorization", "Bearer " + access.toUtf8()}, {"Content-Type", "application/json"}};
}

// Throws when the body is not JSON or not an object, with `what` naming the answer in the message.
QJsonObject decodeObject(const QByteArray& body, const char* what) {
  bool ok = false;
  const QJsonValue v = decodeJsonBody(body, &ok);
  if (!ok || !v.isObject()) {
    throw ServerError(QStringLiteral("%1 is not a JSON object").arg(QLatin1String(what)));
  }
  return v.toObject();
}

// Only a JSON string passes; a number or missing key throws rather than being converted.
QString requiredText(const QJsonObject& o, const char* key) {
  const QJsonValue v = o.value(QLatin1String(key));
  if (!v.isString()) {
    throw ServerError(QStringLiteral("\"%1\" is not a text").arg(QLatin1String(key)));
  }
  return v.toString();
}

// Turns a User::fromJson failure into a ServerError carrying its error text.
User requiredUser(const QJsonObject& o) {
  const QJsonValue v = o.value(QStringLiteral("userData"));
  if (!v.isObject()) throw ServerError(QStringLiteral("\"userData\" is not an object"));
  QString error;
  std::optional<User> user = User::fromJson(v.toObject(), &error);
  if (!user) throw ServerError(error);
  return *user;
}

// The owner went away while the call was waiting: stop without touching it.
void throwIfClosed(const HttpResponse& r) {
  // Uses the "error" kind, the same kind a cancelled send gets in getUser.
  if (r.clientClosed) throw ServerError(QStringLiteral("error"), r.errorText);
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// Accounts

DataSourceUser::DataSourceUser(std::unique_ptr<HttpClient> client, QObject* parent)
    : QObject(parent), httpClient_(client ? std::move(client) : std::make_unique<HttpClient>()) {}

// Signs in with form fields. A success status other than 200, or an answer without "success":
// true, gives an empty list. So does any parse failure, which is logged rather than thrown.
QCoro::Task<QList<User>> DataSourceUser::getUser(QString userid, QString password) {
  HttpRequest req;
  req.method = "POST";
  req.path = QStringLiteral("/user/login/");
  req.form = {field("userid", userid), field("password", password)};
  const HttpResponse r = co_await httpClient_->send(req);
  throwIfClosed(r);

  if (r.isSuccess()) {
    diag(QStringLiteral("response code : ") + QString::number(r.status));
    try {
      if (r.status != 200) co_return QList<User>{};
      const QJsonObject body = decodeObject(r.body, "sign-in answer");
      if (body.value(QStringLiteral("success")) != QJsonValue(true)) co_return QList<User>{};
      const QJsonValue message = body.value(QStringLiteral("message"));
      // Tokens are saved only when the answer has no message; with a message the user is still
      // parsed and returned.
      if (message.isUndefined() || message.isNull()) {
        const QString access = requiredText(body, "access");
        const QString refresh = requiredText(body, "refresh");
        tokenService::saveTokens(access, refresh);
      }
      co_return QList<User>{requiredUser(body)};
    } catch (const ServerError& e) {
      diag(QStringLiteral("dataSource Error e :: ") + e.message());
      co_return QList<User>{};
    }
  }

  if (r.hasAnswer) diag(QStringLiteral("response code : ") + QString::number(r.status));
  diag(QStringLiteral("DataSourceUser getUser HTTP client error: ") + describeFailure(r));
  // Transport failures map to kinds: connection problems and unknown errors to "network", send or
  // receive timeouts and cancellation to "error". Other errors fall through to the server's
  // answer.
  switch (r.error) {
    case HttpErrorKind::ConnectionTimeout:
    case HttpErrorKind::ConnectionError:
    case HttpErrorKind::Unknown:
      throw ServerError(QStringLiteral("network"), r.errorText);
    case HttpErrorKind::SendTimeout:
    case HttpErrorKind::ReceiveTimeout:
    case HttpErrorKind::Cancelled:
      throw ServerError(QStringLiteral("error"), r.errorText);
    default:
      break;
  }
  if (!r.hasAnswer) throw ServerError(QStringLiteral("fail"), r.errorText);
  bool ok = false;
  const QJsonValue body = decodeJsonBody(r.body, &ok);
  QString first;
  const QJsonValue errors = body.toObject().value(QStringLiteral("non_field_errors"));
  // Only a non-empty non_field_errors array is read; a missing or non-JSON body leaves first empty
  // and ends in "fail" with the status.
  if (errors.isArray() && !errors.toArray().isEmpty()) first = errors.toArray().first().toString();
  if (first == kEmailRequired) throw ServerError(QStringLiteral("email"));
  throw ServerError(QStringLiteral("fail"), QStringLiteral("status %1").arg(r.status));
}

// Signs up, sending the password twice as password1 and password2. A 200 with a JSON object body
// yields an empty list, and any other success status throws.
QCoro::Task<std::optional<QList<User>>> DataSourceUser::setUser(QString userid, QString password,
                                                                QString username, QString email,
                                                                QString organizationCategory,
                                                                QString organizationName,
                                                                QString departmentName) {
  HttpRequest req;
  req.method = "POST";
  req.path = QStringLiteral("/user/signup/");
  req.form = {field("userid", userid),
              field("username", username),
              field("email", email),
              field("password1", password),
              field("password2", password),
              field("organizationCategory", organizationCategory),
              field("organizationName", organizationName),
              field("departmentName", departmentName)};
  const HttpResponse r = co_await httpClient_->send(req);
  throwIfClosed(r);

  if (r.isSuccess()) {
    if (r.status != 200) {
      throw ServerError(QStringLiteral("Failed to load data with status code: ") +
                        QString::number(r.status));
    }
    // Serves as a check: throws when the answer is not a JSON object.
    decodeObject(r.body, "sign-up answer");
    co_return QList<User>{};
  }
  diag(QStringLiteral("print(response.statusCode): ") + describeFailure(r));
  // Without an answer body the error carries errorText as both of its texts.
  if (!r.hasAnswer || r.body.isEmpty()) throw ServerError(r.errorText, r.errorText);
  diag(QString::number(r.status));
  bool ok = false;
  const QJsonValue body = decodeJsonBody(r.body, &ok);
  // A refusal whose body is not a JSON object gives nullopt rather than a throw.
  if (!ok || !body.isObject()) co_return std::nullopt;
  // The refusal's text keeps the server's key order: the screen shows the first bracketed
  // message, which must be the one the server put first.
  const auto members = jsonObjectMembers(r.body).value_or(QList<QPair<QString, QByteArray>>{});
  // email is checked before password1 whatever their order in the body; when neither is present
  // the whole body's ordered text is thrown.
  for (const char* key : {"email", "password1"}) {
    for (const auto& [name, value] : members) {
      if (name == QLatin1String(key)) throw ServerError(orderedJsonText(value).value_or(QString()));
    }
  }
  throw ServerError(orderedJsonText(r.body).value_or(QString()));
}

// Verifies the access token. A success status other than 200, or no "success": true, gives an
// empty list. Any transport or HTTP failure falls back to a refresh with the given refresh token.
QCoro::Task<QList<User>> DataSourceUser::checkToken(QString access, QString refresh) {
  HttpRequest req;
  req.path = QStringLiteral("/user/verify_token/");
  req.headers = jsonHeaders(access);
  // Guards the fallback: if this object was destroyed during the send, refreshing is skipped and
  // "error" is thrown.
  QPointer<DataSourceUser> self = this;
  const HttpResponse r = co_await httpClient_->send(req);
  throwIfClosed(r);
  if (r.isSuccess()) {
    if (r.status != 200) co_return QList<User>{};
    const QJsonObject body = decodeObject(r.body, "token check answer");
    if (body.value(QStringLiteral("success")) != QJsonValue(true)) co_return QList<User>{};
    co_return QList<User>{requiredUser(body)};
  }
  diag(QStringLiteral("DataSourceUser checkToken HTTP client error: ") + describeFailure(r));
  if (!self) throw ServerError(QStringLiteral("error"));
  co_return co_await refreshAccessToken(refresh);
}

// Exchanges the refresh token for a new pair. A success other than 200 clears tokens and gives an
// empty list. A 401 answer clears tokens and calls loginExpiry::request, and other answered
// failures give an empty list. No answer throws "network".
QCoro::Task<QList<User>> DataSourceUser::refreshAccessToken(QString refresh) {
  HttpRequest req;
  req.method = "POST";
  req.path = QStringLiteral("/user/token_refresh/");
  req.form = {field("refresh", refresh)};
  const HttpResponse r = co_await httpClient_->send(req);
  throwIfClosed(r);

  if (r.isSuccess()) {
    if (r.status != 200) {
      co_await tokenService::clearTokens();
      co_return QList<User>{};
    }
    try {
      const QJsonObject body = decodeObject(r.body, "refresh answer");
      const QString access = requiredText(body, "access");
      const QString newRefresh = requiredText(body, "refresh");
      // The old refresh token is spent: keep the new pair even if the user data is unusable.
      tokenService::saveTokens(access, newRefresh);
      co_return QList<User>{requiredUser(body)};
    } catch (const ServerError& e) {
      diag(QStringLiteral("refresh response catch :::::: ") + e.message());
      // Rethrown after logging, unlike in getUser, so a malformed refresh answer reaches the
      // caller.
      throw;
    }
  }
  if (r.hasAnswer) {
    if (r.status == 401) {
      diag(QStringLiteral("refresh token also 401 인증 실패"));
      tokenService::clearTokens();
      loginExpiry::request();
    }
    co_return QList<User>{};
  }
  throw ServerError(QStringLiteral("network"), r.errorText);
}

// ---------------------------------------------------------------------------------------------
// Experiments

namespace {

// Pairs of column name and description, in the order they are sent as fileDesc; orderedObjectText
// keeps this order.
const QList<QPair<QString, QString>>& columnDescriptions() {
  static const QList<QPair<QString, QString>> kColumns = {
      {QStringLiteral("Time (seconds)"), QStringLiteral("시간 정보 데이터")},
      {QStringLiteral("PPG (dB)"),
       QStringLiteral("빛을 이용해 혈류 변화를 감지하여 심박수 등의 생리 신호를 측정")},
      {QStringLiteral("ACC x (meters/second^2)"),
       QStringLiteral("물체의 x축(좌우 방향)에서의 선형 가속도를 측정")},
      {QStringLiteral("ACC y (meters/second^2)"),
       QStringLiteral("물체의 y축(앞뒤 방향)에서의 선형 가속도를 측정")},
      {QStringLiteral("ACC z (meters/second^2)"),
       QStringLiteral("물체의 z축(상하 방향)에서의 선형 가속도를 측정")},
      {QStringLiteral("Gyro x (degrees/second)"),
       QStringLiteral("물체의 x축(좌우 회전)에서의 각속도(회전 속도)를 측정")},
      {QStringLiteral("Gyro y (degrees/second)"),
       QStringLiteral("물체의 y축(앞뒤 회전)에서의 각속도(회전 속도)를 측정")},
      {QStringLiteral("Gyro z (degrees/second)"),
       QStringLiteral("물체의 z축(상하 회전)에서의 각속도(회전 속도)를 측정")},
      {QStringLiteral("Mag x (microteslas)"),
       QStringLiteral("지구 자기장의 x축(동서 방향) 성분을 측정")},
      {QStringLiteral("Mag y (microteslas)"),
       QStringLiteral("지구 자기장의 y축(남북 방향) 성분을 측정")},
      {QStringLiteral("Mag z (microteslas)"),
       QStringLiteral("지구 자기장의 z축(수직 방향) 성분을 측정")},
      {QStringLiteral("event"), QStringLiteral("데이터 수집구간의 정보")},
  };
  return kColumns;
}

// Sent as the single "insert" operation of expMethod's JSON array.
const QString kMethodTemplate = QStringLiteral(
    "배경\n - 실험을 진행하게 된 배경(데이터 수집 동기 등)을 작성\n\n피험자\n - 실험에 참여한 "
    "피험자에 대한 정보. 전체 피험자 수, 평균 연령대, 성별 등을 작성 \n\n데이터 수집\n - "
    "생체신호 데이터를 획득하기 위한 실험의 진행 방법을 작성\n\n데이터 처리\n - 2차 가공 "
    "데이터의 경우 데이터를 가공하는 데 사용한 방법 등을 작성\n");

// A JSON text literal ("...", escaped).
QString jsonString(const QString& s) {
  // Serialises a one-element array, e.g. s = ab gives ["ab"], and mid drops the first and last
  // byte to leave "ab" with its quotes.
  const QByteArray array = QJsonDocument(QJsonArray{s}).toJson(QJsonDocument::Compact);
  return QString::fromUtf8(array.mid(1, array.size() - 2));
}

// JSON text of an object whose keys keep the given order (QJsonObject sorts its keys).
QString orderedObjectText(const QList<QPair<QString, QString>>& entries) {
  QStringList parts;
  // Keys and values are all written as JSON strings; duplicate keys are kept as given.
  for (const auto& [key, value] : entries)
    parts << jsonString(key) + QLatin1Char(':') + jsonString(value);
  return QStringLiteral("{") + parts.join(QLatin1Char(',')) + QStringLiteral("}");
}

// Local time without an offset suffix, to milliseconds.
QString isoLocal(const QDateTime& t) {
  return t.toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss.zzz"));
}

}  // namespace

// Without a scheduler, one is created and owned here. The HttpClient is built from the caller's
// pointer, which may be null, before that fallback is set.
DataSourceExperiments::DataSourceExperiments(TokenRefresher refresher,
                                             std::unique_ptr<HttpClient> client, Scheduler* clock,
                                             QObject* parent)
    : QObject(parent),
      refresher_(std::move(refresher)),
      httpClient_(client ? std::move(client) : std::make_unique<HttpClient>(clock)),
      clock_(clock) {
  if (!clock_) {
    ownClock_ = std::make_unique<QtScheduler>();
    clock_ = ownClock_.get();
  }
}

QDateTime DataSourceExperiments::now() const {
  return clock_->now();
}

// Decides whether withRefresh should repeat. It returns false once round reaches
// kMaxRefreshRounds, and true without refreshing when the stored refresh token differs from the
// one read before the failed attempt. Otherwise it returns the refresher's answer.
QCoro::Task<bool> DataSourceExperiments::renewAfter401(tokenService::Tokens tokensAtStart,
                                                       int round) {
  if (round >= kMaxRefreshRounds) {
    diag(QStringLiteral("server refused the renewed access token; not repeating the call again"));
    co_return false;
  }
  QPointer<DataSourceExperiments> self = this;
  const QString refresh = tokensAtStart.value(QLatin1String(tokenService::kRefreshKey));
  // Another call may have renewed the tokens since this one read them; refreshing again with
  // the old (rotated) refresh token would be refused and log the user out.
  const tokenService::Tokens current = co_await tokenService::getTokens();
  const QString currentRefresh = current.value(QLatin1String(tokenService::kRefreshKey));
  // An empty stored refresh token does not count as renewed, so the refresher is still called with
  // the old one.
  if (!currentRefresh.isEmpty() && currentRefresh != refresh) co_return true;
  if (!self || !refresher_) co_return false;
  // Copied so the call holds its own refresher while the coroutine is suspended.
  TokenRefresher refresher = refresher_;
  co_return co_await refresher(refresh);
}

// Loops until an attempt yields a value. It returns failure when renewal is refused or the object
// is gone after renewal, and throws "error" when it is gone before an attempt. round starts at 0,
// so at most kMaxRefreshRounds + 1 attempts are made.
template <class T>
QCoro::Task<T> DataSourceExperiments::withRefresh(
    std::function<QCoro::Task<std::optional<T>>(QString access)> once, T failure) {
  QPointer<DataSourceExperiments> self = this;
  for (int round = 0;; ++round) {
    // Every round reads the tokens again: a repeat sends the one stored last. (No temporaries
    // around the awaits: GCC 12 mishandles their lifetimes in coroutines.)
    const tokenService::Tokens tokens = co_await tokenService::getTokens();
    if (!self) throw ServerError(QStringLiteral("error"), QStringLiteral("closed"));
    const QString access = tokens.value(QLatin1String(tokenService::kAccessKey));
    QCoro::Task<std::optional<T>> attempt = once(access);
    std::optional<T> result = co_await std::move(attempt);
    if (result) co_return std::move(*result);
    QCoro::Task<bool> renewal = renewAfter401(tokens, round);
    const bool again = co_await std::move(renewal);
    if (!again) co_return failure;
    if (!self) co_return failure;
  }
}

// An expired session that cannot be renewed yields an empty list.
QCoro::Task<QList<Experiments>> DataSourceExperiments::getMyExpList() {
  return withRefresh<QList<Experiments>>(
      [this](QString access) { return getMyExpListOnce(access); }, {});
}

QCoro::Task<std::optional<QList<Experiments>>> DataSourceExperiments::getMyExpListOnce(
    QString access) {
  HttpRequest req;
  req.path = QStringLiteral("/experiments/senVix/");
  req.headers = jsonHeaders(access);
  const HttpResponse r = co_await httpClient_->send(req);
  throwIfClosed(r);
  co_return expListAnswer(r);
}

// Builds the create-experiment JSON with fixed privacy, type and samplingRate 50 values. expMethod
// and fileDesc are sent as JSON text inside string fields rather than as nested JSON.
QJsonObject DataSourceExperiments::newExperimentBody(const QString& expTitle,
                                                     const QDateTime& start, const QDateTime& end) {
  const QJsonArray method{QJsonObject{{QStringLiteral("insert"), kMethodTemplate}}};
  QJsonObject dataInfo{
      {QStringLiteral("isPrivate"), QStringLiteral("2")},
      {QStringLiteral("dataType"), QStringLiteral("10")},
      {QStringLiteral("samplingRate"), 50},
      {QStringLiteral("fileDesc"), orderedObjectText(columnDescriptions())},
  };
  return QJsonObject{
      {QStringLiteral("isPrivate"), QStringLiteral("1")},
      {QStringLiteral("expTitle"), expTitle},
      {QStringLiteral("expStartDate"), isoLocal(start)},
      {QStringLiteral("expEndDate"), isoLocal(end)},
      {QStringLiteral("expSummary"), QStringLiteral("summary")},
      {QStringLiteral("expMethod"),
       QString::fromUtf8(QJsonDocument(method).toJson(QJsonDocument::Compact))},
      {QStringLiteral("isSenvix"), true},
      {QStringLiteral("dataInfo"), dataInfo},
  };
}

QCoro::Task<QJsonObject> DataSourceExperiments::postExp(QString expTitle) {
  return withRefresh<QJsonObject>(
      [this, expTitle](QString access) { return postExpOnce(expTitle, access); }, {});
}

QCoro::Task<std::optional<QJsonObject>> DataSourceExperiments::postExpOnce(QString expTitle,
                                                                           QString access) {
  HttpRequest req;
  req.method = "POST";
  req.path = QStringLiteral("/experiments/senVix/");
  req.headers = jsonHeaders(access);
  // Start and end are both the scheduler's current time, read twice.
  const QDateTime start = now();
  const QDateTime end = now();
  req.body = QJsonDocument(newExperimentBody(expTitle, start, end)).toJson(QJsonDocument::Compact);
  const HttpResponse r = co_await httpClient_->send(req);
  throwIfClosed(r);
  co_return newExpAnswer(r);
}

QCoro::Task<double> DataSourceExperiments::getTotalSize() {
  // -1.0 is the result for refused renewal, unexpected success statuses, a non-numeric size and
  // answered failures other than 401.
  return withRefresh<double>([this](QString access) { return getTotalSizeOnce(access); }, -1.0);
}

QCoro::Task<std::optional<double>> DataSourceExperiments::getTotalSizeOnce(QString access) {
  HttpRequest req;
  req.path = QStringLiteral("/experiments/getTotalSize/");
  req.headers = jsonHeaders(access);
  const HttpResponse r = co_await httpClient_->send(req);
  throwIfClosed(r);

  if (r.isSuccess()) {
    if (r.status != 200) co_return -1.0;
    diag(QStringLiteral("totalsize responseBody : ") + QString::fromUtf8(r.body));
    bool ok = false;
    const QJsonValue body = decodeJsonBody(r.body, &ok);
    const QJsonValue size = body.toObject().value(QStringLiteral("totalDataSize"));
    // Any JSON number counts: 12 and 12.0 are the same size.
    if (!ok || !size.isDouble()) {
      diag(QStringLiteral("error datasize : \"totalDataSize\" is not a number"));
      co_return -1.0;
    }
    co_return size.toDouble();
  }
  if (r.hasAnswer) {
    diag(QStringLiteral("getTotalSize HTTP client error: ") + describeFailure(r));
    // Only a 401 asks withRefresh to renew and repeat.
    if (r.status == 401) co_return std::nullopt;
    co_return -1.0;
  }
  diag(QStringLiteral("getTotalSize HTTP client error: ") + describeFailure(r));
  throw ServerError(QStringLiteral("network"), r.errorText);
}

// Completes without a value; a failure reaches the caller only as a thrown ServerError.
QCoro::Task<> DataSourceExperiments::upload(fileData record) {
  std::function<QCoro::Task<std::optional<bool>>(QString)> once = [this, record](QString access) {
    return uploadOnce(record, access);
  };
  // A refused refresh completes the upload normally.
  QCoro::Task<bool> call = withRefresh<bool>(std::move(once), true);
  co_await std::move(call);
}

// Reads the whole file into memory and posts it as a multipart form, with the metadata fields
// first and the file part last. An unreadable file is logged and treated as done, so nothing is
// sent.
QCoro::Task<std::optional<bool>> DataSourceExperiments::uploadOnce(fileData record,
                                                                   QString access) {
  QFile file(record.filePath);
  if (!file.open(QIODevice::ReadOnly)) {
    diag(QStringLiteral("catch error:") + record.filePath + QStringLiteral(": ") +
         file.errorString());
    co_return true;
  }
  const QByteArray bytes = file.readAll();
  file.close();
  diag(QStringLiteral("data.dataRowCount : ") +
       (record.dataRowCount ? QString::number(*record.dataRowCount) : QStringLiteral("null")));

  // metaValue is a JSON array holding one inner array of created date, subject, gender and age.
  const QJsonArray meta{
      QJsonArray{record.createdDate, record.subjectId, record.gender, record.age}};
  QList<HttpFormPart> fields = {
      field("expId", record.expId),
      field("eventLabel", record.eventInfo),
      field("metaValue", QString::fromUtf8(QJsonDocument(meta).toJson(QJsonDocument::Compact))),
  };
  // The optional counts are sent only when present.
  if (record.dataRowCount) fields << field("dataRowCount", QString::number(*record.dataRowCount));
  if (record.eventCount) fields << field("eventCount", *record.eventCount);
  // Mirror of the text fields, logged as ordered JSON before the file part is added.
  QList<QPair<QString, QString>> shown;
  for (const HttpFormPart& f : fields) shown.append({f.name, QString::fromUtf8(f.data)});
  diag(QStringLiteral("jsonEncode(data.formData) : ") + orderedObjectText(shown));

  HttpRequest req;
  req.method = "POST";
  req.path = QStringLiteral("/data_connection/uploadFile/");
  req.headers = {{"Authorization", "Bearer " + access.toUtf8()}};
  req.form = fields;
  req.slowAnswer = true;
  req.form << HttpFormPart{QStringLiteral("dataFile"), bytes, record.fileName,
                           "application/octet-stream"};
  const HttpResponse r = co_await httpClient_->send(req);
  throwIfClosed(r);

  if (r.isSuccess()) {
    // Any success status counts as done; only a 201 has its body logged.
    if (r.status == 201) diag(QString::fromUtf8(r.body));
    co_return true;
  }
  diag(QStringLiteral("upload HTTP client error: ") + describeFailure(r) + QStringLiteral(" ") +
       QString::fromUtf8(r.body));
  if (!r.hasAnswer) throw ServerError(QStringLiteral("network"), r.errorText);
  if (r.status == 401) co_return std::nullopt;
  // A refusal naming an unknown related model throws "exp"; other answered refusals besides 401
  // count as done.
  if (QString::fromUtf8(r.body).contains(kUnknownExperiment))
    throw ServerError(QStringLiteral("exp"));
  co_return true;
}
