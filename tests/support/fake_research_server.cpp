#include "fake_research_server.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QProcess>
#include <QRandomGenerator>
#include <QUuid>

#include <httplib.h>

#include <condition_variable>
#include <map>
#include <mutex>
#include <thread>

namespace fakeserver {
namespace {

using Clock = std::chrono::steady_clock;

// `id` is the numeric key experiments use as their owner, while `userid` is the login name and the
// key of `Impl::accounts`.
struct Account {
  qint64 id = 0;
  QString userid, password, email, username;
  QString organizationCategory, organizationName, departmentName;
  // Login is refused while this is false. Signup creates accounts with it false, and
  // `confirmEmail` sets it.
  bool emailConfirmed = true;
  // When set, a login succeeds with this message and issues no tokens.
  QString loginMessage;
  // Each key here replaces or adds to the fields built in `userData`.
  QJsonObject userDataOverride;
};

struct Experiment {
  qint64 id = 0;
  qint64 owner = 0;
  QJsonObject fields;  // everything the list shows besides expId/eventlabel/fileList
  QJsonArray eventlabel;
  QStringList fileList;
  // Bytes from every upload are added here, and `getTotalSize` reports the owner's sum in MiB.
  qint64 storedBytes = 0;
  std::map<QString, QByteArray> files;  // name -> bytes (memory storage)
};

QByteArray json(const QJsonObject& o) {
  return QJsonDocument(o).toJson(QJsonDocument::Compact);
}

QJsonArray errorList(const QString& message) {
  return QJsonArray{message};
}

// Appends the UUID's 32 hex digits, without braces or dashes, to the prefix, so tokens from one
// server are unique and can be told apart by prefix.
QString randomToken(const char* prefix) {
  return QString::fromLatin1(prefix) + QUuid::createUuid().toString(QUuid::Id128);
}

}  // namespace

struct FakeResearchServer::Impl {
  Options options;
  std::unique_ptr<httplib::Server> server;
  std::thread thread;
  int port = 0;

  // Guards every field below. Handler threads and test calls both lock it, and it is never held
  // while `log()` runs, because `log()` locks it again.
  mutable std::mutex mutex;
  // Waited on by delay faults so that `stop()` can end their sleep early.
  std::condition_variable stopCv;
  bool stopping = false;

  std::map<QString, Account> accounts;  // by userid
  qint64 nextUserId = 1;
  // Each access token maps to its userid and expiry time. Refresh tokens carry no expiry; they go
  // away only through rotation or `revokeRefreshTokens`.
  std::map<QString, std::pair<QString, Clock::time_point>> accessTokens;  // token -> userid
  std::map<QString, QString> refreshTokens;                               // token -> userid
  std::map<qint64, Experiment> experiments;
  qint64 nextExpId = 1;
  QList<QJsonObject> createdBodies;
  // When set, replaces the computed `totalDataSize` value verbatim, so a test can send any number
  // format.
  std::optional<QByteArray> totalSizeLiteral;
  QList<FaultSpec> faults;
  QList<ReceivedRequest> received;

  // ---- helpers (mutex held) ----
  Account* accountById(qint64 id) {
    for (auto& [_, a] : accounts) {
      if (a.id == id) return &a;
    }
    return nullptr;
  }

  // Old tokens stay valid. Each call adds one more access and refresh pair, and the access token
  // expires `accessTokenLifetime` from now.
  QPair<QString, QString> issue(const QString& userid) {
    const QString access = randomToken("acc-");
    const QString refresh = randomToken("ref-");
    accessTokens[access] = {userid, Clock::now() + options.accessTokenLifetime};
    refreshTokens[refresh] = userid;
    return {access, refresh};
  }

  QJsonObject userData(const Account& a) const {
    // The password and phone always come back as JSON null. The overrides below are applied
    // afterwards, so they win.
    QJsonObject o{{QStringLiteral("userId"), a.id},
                  {QStringLiteral("ID"), a.userid},
                  {QStringLiteral("userEmail"), a.email},
                  {QStringLiteral("userName"), a.username},
                  {QStringLiteral("userPasswd"), QJsonValue::Null},
                  {QStringLiteral("userPhone"), QJsonValue::Null},
                  {QStringLiteral("orgCategory"), a.organizationCategory},
                  {QStringLiteral("organization"), a.organizationName},
                  {QStringLiteral("department"), a.departmentName}};
    for (auto it = a.userDataOverride.begin(); it != a.userDataOverride.end(); ++it) {
      o.insert(it.key(), it.value());
    }
    return o;
  }

  // The signed-in account of a bearer request, or null.
  Account* bearer(const httplib::Request& req) {
    const std::string header = req.get_header_value("Authorization");
    const std::string prefix = "Bearer ";
    // `rfind` with position 0 checks only for the prefix at the start. A missing header or a
    // different scheme is treated as not signed in.
    if (header.rfind(prefix, 0) != 0) return nullptr;
    const QString token = QString::fromStdString(header.substr(prefix.size()));
    auto it = accessTokens.find(token);
    // An expiry equal to now already counts as expired. `expireAccessTokens` uses this by moving
    // expiries into the past.
    if (it == accessTokens.end() || it->second.second <= Clock::now()) return nullptr;
    auto acc = accounts.find(it->second.first);
    // The account is looked up again by userid, so a token whose account is gone yields null.
    return acc == accounts.end() ? nullptr : &acc->second;
  }

  QJsonObject experimentObject(const Experiment& e) const {
    QJsonObject o = e.fields;
    // Keys set through `setExperimentField` win over the stored `id`, `eventlabel` and `fileList`.
    // The owner under "user", though, is always set from the experiment.
    o.insert(QStringLiteral("expId"), o.contains(QStringLiteral("expId"))
                                          ? o.value(QStringLiteral("expId"))
                                          : QJsonValue(e.id));
    if (!o.contains(QStringLiteral("eventlabel")))
      o.insert(QStringLiteral("eventlabel"), e.eventlabel);
    if (!o.contains(QStringLiteral("fileList"))) {
      o.insert(QStringLiteral("fileList"), QJsonArray::fromStringList(e.fileList));
    }
    o.insert(QStringLiteral("user"), e.owner);
    return o;
  }

  // Locks the mutex itself, so callers must not hold it. Status 0 marks a dropped connection.
  void log(const httplib::Request& req, QByteArray raw, QList<FormPart> parts, int status) {
    std::lock_guard lock(mutex);
    received.append(ReceivedRequest{QString::fromStdString(req.method),
                                    QString::fromStdString(req.path),
                                    QString::fromStdString(req.get_header_value("Authorization")),
                                    QString::fromStdString(req.get_header_value("Content-Type")),
                                    std::move(raw), std::move(parts), status});
  }

  // Takes the first fault in insertion order whose prefix matches, where an empty prefix matches
  // every path. The copy is made before the count drops, so a fault with count 2 fires on two
  // requests and is then removed. A count of 0 or less still fires once.
  std::optional<FaultSpec> takeFault(const QString& path) {
    for (int i = 0; i < faults.size(); ++i) {
      FaultSpec& f = faults[i];
      if (!f.pathPrefix.isEmpty() && !path.startsWith(f.pathPrefix)) continue;
      FaultSpec taken = f;
      if (--f.count <= 0) faults.removeAt(i);
      return taken;
    }
    return std::nullopt;
  }
};

namespace {

// Sets the status and a compact JSON body in one step.
void reply(httplib::Response& res, int status, const QJsonObject& body) {
  res.status = status;
  res.set_content(json(body).toStdString(), "application/json");
}

// Sends the body a token-authenticated backend uses for a bad or expired token, which clients may
// look for by its `code`.
void replyToken401(httplib::Response& res) {
  reply(res, 401,
        QJsonObject{
            {QStringLiteral("detail"), QStringLiteral("Given token not valid for any token type")},
            {QStringLiteral("code"), QStringLiteral("token_not_valid")}});
}

// Reads a multipart body in order (or a url-encoded/JSON body into `raw`).
QList<FormPart> readParts(const httplib::Request& req, const httplib::ContentReader& reader,
                          QByteArray* raw) {
  QList<FormPart> parts;
  // In a multipart body, each part header opens a new `FormPart` with empty content, and the data
  // chunks that follow are appended to the most recent part, so parts keep their order. Any other
  // body, such as JSON or url-encoded, goes whole into `raw`, and no parts are returned.
  if (req.is_multipart_form_data()) {
    reader(
        [&](const httplib::MultipartFormData& file) {
          parts.append(FormPart{QString::fromStdString(file.name),
                                {},
                                QString::fromStdString(file.filename),
                                QString::fromStdString(file.content_type)});
          return true;
        },
        [&](const char* data, size_t length) {
          // Guards against data arriving before any header, which would otherwise have no part to
          // append to.
          if (!parts.isEmpty()) parts.last().content.append(data, static_cast<qsizetype>(length));
          return true;
        });
  } else {
    reader([&](const char* data, size_t length) {
      raw->append(data, static_cast<qsizetype>(length));
      return true;
    });
  }
  return parts;
}

// Returns the first plain field with that name and skips file parts. An absent field gives an
// empty string, so callers that need to tell absent from empty must pass `present`.
QString field(const QList<FormPart>& parts, const QString& name, bool* present = nullptr) {
  for (const FormPart& p : parts) {
    if (p.name == name && p.fileName.isEmpty()) {
      if (present) *present = true;
      return QString::fromUtf8(p.content);
    }
  }
  if (present) *present = false;
  return {};
}

// Prints six decimals, then trims trailing zeros but keeps one digit after the point. For example,
// 1572864 bytes / 1048576 = 1.5 becomes "1.500000" and then "1.5", while 0 becomes "0.0".
QString realLiteral(double value) {
  QString text = QString::number(value, 'f', 6);
  while (text.endsWith(QLatin1Char('0')) && !text.endsWith(QStringLiteral(".0"))) text.chop(1);
  return text;
}

}  // namespace

FakeResearchServer::FakeResearchServer(Options options) : d(std::make_unique<Impl>()) {
  d->options = std::move(options);
}

FakeResearchServer::~FakeResearchServer() {
  stop();
}

bool FakeResearchServer::start() {
  // Calling it again while running changes nothing and reports success.
  if (d->server) return true;
  // A non-empty `certPath` selects TLS, and `isTls` and `baseUrl` make the same choice. An
  // unreadable certificate or key leaves the server invalid, and start fails.
  if (!d->options.certPath.isEmpty()) {
    d->server = std::make_unique<httplib::SSLServer>(d->options.certPath.toLocal8Bit().constData(),
                                                     d->options.keyPath.toLocal8Bit().constData());
  } else {
    d->server = std::make_unique<httplib::Server>();
  }
  if (!d->server->is_valid()) {
    d->server.reset();
    return false;
  }
  httplib::Server& svr = *d->server;
  // The handlers capture the raw `Impl` pointer, which stays valid because `stop()` joins the
  // server thread before `d` can be destroyed.
  Impl* impl = d.get();

  // Stopping waits for idle keep-alive connections: keep that short.
  svr.set_keep_alive_timeout(1);

  // Every request is logged and may meet a fault first.
  svr.set_pre_routing_handler([impl](const httplib::Request& req, httplib::Response& res) {
    // The fault is chosen under the lock. The lock is released before any reply or wait, so other
    // requests and test calls are not held up.
    std::optional<FaultSpec> fault;
    {
      std::lock_guard lock(impl->mutex);
      fault = impl->takeFault(QString::fromStdString(req.path));
    }
    if (!fault) return httplib::Server::HandlerResponse::Unhandled;
    auto log = [&](int status) { impl->log(req, {}, {}, status); };
    switch (fault->kind) {
      // The request sleeps until the delay passes or `stop()` sets `stopping`. It then falls
      // through to normal routing, which logs it, so a delayed request appears in the log once,
      // with its real status.
      case Fault::Delay: {
        std::unique_lock lock(impl->mutex);
        impl->stopCv.wait_for(lock, fault->delay, [impl] { return impl->stopping; });
        return httplib::Server::HandlerResponse::Unhandled;
      }
      case Fault::Status:
        // A scripted 401 with no body gets the standard token error, so a test only has to give
        // the status.
        if (fault->body.isEmpty() && fault->status == 401) {
          replyToken401(res);
        } else {
          res.status = fault->status;
          res.set_content(fault->body.toStdString(), "application/json");
        }
        log(fault->status);
        return httplib::Server::HandlerResponse::Handled;
      case Fault::NonJson:
        res.status = 200;
        // A 200 status with an HTML body checks how a client handles an answer it cannot parse as
        // JSON.
        res.set_content("<html><body>Bad Gateway</body></html>", "text/html");
        log(200);
        return httplib::Server::HandlerResponse::Handled;
      case Fault::Drop:
        // Headers promise a body that never comes: the connection closes mid-answer.
        res.set_content_provider(1000, "application/json",
                                 [](size_t, size_t, httplib::DataSink&) { return false; });
        // Logged with status 0 because no complete answer is ever sent.
        log(0);
        return httplib::Server::HandlerResponse::Handled;
    }
    return httplib::Server::HandlerResponse::Unhandled;
  });

  // Wraps a handler: reads the body, logs the request with the answer's status.
  using Handler = std::function<void(const httplib::Request&, httplib::Response&,
                                     const QList<FormPart>&, const QByteArray&)>;
  // For routes that carry a body. The handler takes the mutex itself and releases it on return,
  // and only then does `log` record the status the handler set, since logging locks the same
  // mutex.
  auto route = [impl](Handler handler) {
    return [impl, handler](const httplib::Request& req, httplib::Response& res,
                           const httplib::ContentReader& reader) {
      QByteArray raw;
      const QList<FormPart> parts = readParts(req, reader, &raw);
      handler(req, res, parts, raw);
      impl->log(req, raw, parts, res.status);
    };
  };
  // GET requests have no body to read, so the handler gets empty parts and empty raw bytes.
  auto routeGet = [impl](Handler handler) {
    return [impl, handler](const httplib::Request& req, httplib::Response& res) {
      handler(req, res, {}, {});
      impl->log(req, {}, {}, res.status);
    };
  };

  // Expects multipart fields. A body in any other format leaves `userid` and `password` empty, so
  // the login is treated as a failed sign-in.
  svr.Post("/user/login/", route([impl](const httplib::Request&, httplib::Response& res,
                                        const QList<FormPart>& parts, const QByteArray&) {
             std::lock_guard lock(impl->mutex);
             const QString userid = field(parts, QStringLiteral("userid"));
             const QString password = field(parts, QStringLiteral("password"));
             auto it = impl->accounts.find(userid);
             // Unknown user and wrong password give the same 400, and this check runs before the
             // email-confirmation check.
             if (it == impl->accounts.end() || it->second.password != password) {
               reply(res, 400,
                     QJsonObject{
                         {QStringLiteral("non_field_errors"),
                          errorList(QStringLiteral("아이디 또는 비밀번호가 올바르지 않습니다."))}});
               return;
             }
             const Account& a = it->second;
             if (!a.emailConfirmed) {
               reply(res, 400,
                     QJsonObject{{QStringLiteral("non_field_errors"),
                                  errorList(QStringLiteral("이메일 인증이 필요합니다"))}});
               return;
             }
             QJsonObject body{{QStringLiteral("success"), true},
                              {QStringLiteral("userData"), impl->userData(a)}};
             // A login message takes the place of tokens. The caller still gets `userData`, but it
             // has nothing to authenticate with.
             if (!a.loginMessage.isEmpty()) {
               body.insert(QStringLiteral("message"), a.loginMessage);
             } else {
               const auto [access, refresh] = impl->issue(userid);
               body.insert(QStringLiteral("access"), access);
               body.insert(QStringLiteral("refresh"), refresh);
             }
             reply(res, 200, body);
           }));

  svr.Post(
      "/user/signup/", route([impl](const httplib::Request&, httplib::Response& res,
                                    const QList<FormPart>& parts, const QByteArray&) {
        std::lock_guard lock(impl->mutex);
        const QString userid = field(parts, QStringLiteral("userid"));
        const QString email = field(parts, QStringLiteral("email"));
        const QString password1 = field(parts, QStringLiteral("password1"));
        const QString password2 = field(parts, QStringLiteral("password2"));
        // Every field is checked and all errors go back together in one 400, each under its field
        // name.
        QJsonObject errors;
        // An email needs an '@' anywhere except the first character. Duplicates are compared
        // without regard to letter case.
        if (!email.contains(QLatin1Char('@')) || email.startsWith(QLatin1Char('@'))) {
          errors.insert(QStringLiteral("email"),
                        errorList(QStringLiteral("유효한 이메일 주소를 입력하십시오.")));
        } else {
          for (const auto& [_, a] : impl->accounts) {
            if (a.email.compare(email, Qt::CaseInsensitive) == 0) {
              errors.insert(
                  QStringLiteral("email"),
                  errorList(QStringLiteral("이미 이 이메일 주소로 등록된 사용자가 있습니다.")));
            }
          }
        }
        // Length comes first, so a short password that also fails to match reports only the length
        // error.
        if (password1.size() < 8) {
          errors.insert(QStringLiteral("password1"),
                        errorList(QStringLiteral(
                            "비밀번호가 너무 짧습니다. 최소 8 문자를 포함해야 합니다.")));
        } else if (password1 != password2) {
          errors.insert(QStringLiteral("password1"),
                        errorList(QStringLiteral("비밀번호가 일치하지 않습니다.")));
        }
        if (userid.isEmpty() || impl->accounts.count(userid)) {
          errors.insert(QStringLiteral("userid"),
                        errorList(QStringLiteral("이미 사용 중인 아이디입니다.")));
        }
        if (!errors.isEmpty()) {
          reply(res, 400, errors);
          return;
        }
        Account a;
        a.id = impl->nextUserId++;
        a.userid = userid;
        a.password = password1;
        a.email = email;
        a.username = field(parts, QStringLiteral("username"));
        a.organizationCategory = field(parts, QStringLiteral("organizationCategory"));
        a.organizationName = field(parts, QStringLiteral("organizationName"));
        a.departmentName = field(parts, QStringLiteral("departmentName"));
        // The new account cannot log in until `confirmEmail` is called.
        a.emailConfirmed = false;  // a confirmation mail would be sent here
        impl->accounts[userid] = a;
        reply(res, 200,
              QJsonObject{
                  {QStringLiteral("success"), true},
                  {QStringLiteral("message"), QStringLiteral("인증 메일이 발송되었습니다.")}});
      }));

  svr.Get("/user/verify_token/",
          routeGet([impl](const httplib::Request& req, httplib::Response& res,
                          const QList<FormPart>&, const QByteArray&) {
            std::lock_guard lock(impl->mutex);
            Account* a = impl->bearer(req);
            if (!a) {
              replyToken401(res);
              return;
            }
            reply(res, 200,
                  QJsonObject{{QStringLiteral("success"), true},
                              {QStringLiteral("userData"), impl->userData(*a)}});
          }));

  svr.Post("/user/token_refresh/", route([impl](const httplib::Request&, httplib::Response& res,
                                                const QList<FormPart>& parts, const QByteArray&) {
             std::lock_guard lock(impl->mutex);
             const QString refresh = field(parts, QStringLiteral("refresh"));
             auto it = impl->refreshTokens.find(refresh);
             // A token whose account no longer exists is rejected in the same way as an unknown
             // one.
             if (it == impl->refreshTokens.end() || !impl->accounts.count(it->second)) {
               replyToken401(res);
               return;
             }
             const QString userid = it->second;
             // The used token is erased before new ones are issued, so replaying it gets 401. The
             // old access token stays valid until it expires.
             impl->refreshTokens.erase(it);  // rotation: a refresh token works once
             const auto [access, newRefresh] = impl->issue(userid);
             reply(
                 res, 200,
                 QJsonObject{{QStringLiteral("access"), access},
                             {QStringLiteral("refresh"), newRefresh},
                             {QStringLiteral("userData"), impl->userData(impl->accounts[userid])}});
           }));

  svr.Get(
      "/experiments/senVix/", routeGet([impl](const httplib::Request& req, httplib::Response& res,
                                              const QList<FormPart>&, const QByteArray&) {
        std::lock_guard lock(impl->mutex);
        Account* a = impl->bearer(req);
        if (!a) {
          replyToken401(res);
          return;
        }
        QJsonArray list;
        // `experiments` is ordered by id, so the list comes out in creation order, limited to the
        // caller's own experiments.
        for (const auto& [_, e] : impl->experiments) {
          if (e.owner == a->id) list.append(impl->experimentObject(e));
        }
        reply(res, 200,
              QJsonObject{{QStringLiteral("success"), true}, {QStringLiteral("expData"), list}});
      }));

  svr.Post(
      "/experiments/senVix/", route([impl](const httplib::Request& req, httplib::Response& res,
                                           const QList<FormPart>&, const QByteArray& raw) {
        std::lock_guard lock(impl->mutex);
        Account* a = impl->bearer(req);
        if (!a) {
          replyToken401(res);
          return;
        }
        QJsonParseError error{};
        const QJsonDocument doc = QJsonDocument::fromJson(raw, &error);
        if (error.error != QJsonParseError::NoError || !doc.isObject()) {
          reply(res, 400,
                QJsonObject{{QStringLiteral("detail"), QStringLiteral("JSON parse error")}});
          return;
        }
        const QJsonObject body = doc.object();
        // The body is recorded before validation, so `createdExperimentBodies` also holds requests
        // that are then rejected for a missing title.
        impl->createdBodies.append(body);
        const QString title = body.value(QStringLiteral("expTitle")).toString().trimmed();
        // A title made only of whitespace counts as missing, because of the trim above.
        if (title.isEmpty()) {
          reply(res, 400,
                QJsonObject{{QStringLiteral("expTitle"),
                             errorList(QStringLiteral("이 필드는 필수 항목입니다."))}});
          return;
        }
        Experiment e;
        e.id = impl->nextExpId++;
        e.owner = a->id;
        // `isPrivate` is read with `toString()`, so a non-string value such as a JSON number is
        // stored as an empty string. `dataType` comes from the nested `dataInfo` object.
        e.fields = QJsonObject{
            {QStringLiteral("isPrivate"), body.value(QStringLiteral("isPrivate")).toString()},
            {QStringLiteral("expTitle"), title},
            {QStringLiteral("expStartDate"), body.value(QStringLiteral("expStartDate"))},
            {QStringLiteral("expEndDate"), body.value(QStringLiteral("expEndDate"))},
            {QStringLiteral("expSummary"), body.value(QStringLiteral("expSummary"))},
            {QStringLiteral("dataType"),
             body.value(QStringLiteral("dataInfo")).toObject().value(QStringLiteral("dataType"))}};
        impl->experiments[e.id] = e;
        QJsonObject answer = impl->experimentObject(e);
        answer.insert(QStringLiteral("success"), true);
        reply(res, 200, answer);
      }));

  svr.Get(
      "/experiments/getTotalSize/",
      routeGet([impl](const httplib::Request& req, httplib::Response& res, const QList<FormPart>&,
                      const QByteArray&) {
        std::lock_guard lock(impl->mutex);
        Account* a = impl->bearer(req);
        if (!a) {
          replyToken401(res);
          return;
        }
        qint64 bytes = 0;
        for (const auto& [_, e] : impl->experiments) {
          if (e.owner == a->id) bytes += e.storedBytes;
        }
        // The content is built by hand rather than through `QJsonObject`, so a literal set through
        // `setTotalSizeLiteral` reaches the client exactly as given.
        const QByteArray literal =
            impl->totalSizeLiteral ? *impl->totalSizeLiteral
                                   : realLiteral(static_cast<double>(bytes) / 1048576.0).toLatin1();
        res.status = 200;
        res.set_content(("{\"totalDataSize\":" + literal + "}").toStdString(), "application/json");
      }));

  svr.Post(
      "/data_connection/uploadFile/",
      route([impl](const httplib::Request& req, httplib::Response& res,
                   const QList<FormPart>& parts, const QByteArray&) {
        std::lock_guard lock(impl->mutex);
        Account* a = impl->bearer(req);
        if (!a) {
          replyToken401(res);
          return;
        }
        bool ok = false;
        const qint64 expId = field(parts, QStringLiteral("expId")).toLongLong(&ok);
        // A non-numeric `expId` is treated like an unknown experiment. An experiment owned by
        // someone else gets the same 400, so ids of other users are not exposed.
        auto it = ok ? impl->experiments.find(expId) : impl->experiments.end();
        if (it == impl->experiments.end() || it->second.owner != a->id) {
          reply(res, 400,
                QJsonObject{
                    {QStringLiteral("error"), QStringLiteral("RelatedModel instance not found")}});
          return;
        }
        const FormPart* file = nullptr;
        // The loop does not stop early, so when several `dataFile` file parts arrive, the last one
        // is used.
        for (const FormPart& p : parts) {
          if (p.name == QLatin1String("dataFile") && !p.fileName.isEmpty()) file = &p;
        }
        if (!file) {
          reply(res, 400,
                QJsonObject{{QStringLiteral("dataFile"),
                             errorList(QStringLiteral("No file was submitted."))}});
          return;
        }
        // Only the base name is used: a name with folders must not escape the storage folder.
        const QString name = QFileInfo(file->fileName).fileName();
        Experiment& e = it->second;
        // Disk storage is used only when `storageDir` is set, under a folder named after the
        // experiment id. A file that fails to open is skipped without any error, and the in-memory
        // copy below is kept in every case.
        if (!impl->options.storageDir.isEmpty()) {
          const QString dir = QDir(impl->options.storageDir).filePath(QString::number(e.id));
          QDir().mkpath(dir);
          QFile out(QDir(dir).filePath(name));
          if (out.open(QIODevice::WriteOnly)) out.write(file->content);
        }
        e.files[name] = file->content;
        e.storedBytes += file->content.size();
        // A repeated upload under the same name replaces the stored bytes but adds no second
        // `fileList` entry.
        if (!e.fileList.contains(name)) e.fileList.append(name);
        // New event codes join the experiment's labels.
        const QJsonObject labels =
            QJsonDocument::fromJson(field(parts, QStringLiteral("eventLabel")).toUtf8()).object();
        for (auto l = labels.begin(); l != labels.end(); ++l) {
          bool known = false;
          for (const QJsonValue& v : e.eventlabel) {
            known = known || v.toObject().value(QStringLiteral("eventName")).toString() == l.key();
          }
          if (!known) {
            e.eventlabel.append(QJsonObject{{QStringLiteral("eventName"), l.key()},
                                            {QStringLiteral("explain"), l.value().toString()}});
          }
        }
        reply(res, 201,
              QJsonObject{{QStringLiteral("success"), true},
                          {QStringLiteral("fileName"), name},
                          {QStringLiteral("expId"), e.id}});
      }));

  // Any exception thrown in a handler becomes a JSON 500 instead of a dropped connection.
  svr.set_exception_handler(
      [](const httplib::Request&, httplib::Response& res, std::exception_ptr) {
        res.status = 500;
        res.set_content("{\"detail\":\"internal error\"}", "application/json");
      });

  const int wanted = d->options.port;
  // Binds only to the loopback address. A port of 0 or less lets the OS pick a free port, and
  // `port()` reports it afterwards.
  if (wanted > 0) {
    if (!svr.bind_to_port("127.0.0.1", wanted)) {
      d->server.reset();
      return false;
    }
    d->port = wanted;
  } else {
    d->port = svr.bind_to_any_port("127.0.0.1");
    if (d->port <= 0) {
      d->server.reset();
      return false;
    }
  }
  // Cleared so that a server started again after `stop()` does not cut its delay faults short.
  d->stopping = false;
  d->thread = std::thread([impl]() { impl->server->listen_after_bind(); });
  // A stop() before the server runs would be lost (and the thread would serve forever).
  for (int i = 0; i < 5000 && !svr.is_running(); ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  return true;
}

void FakeResearchServer::stop() {
  if (!d->server) return;
  {
    std::lock_guard lock(d->mutex);
    // Set under the lock and notified before `server->stop()`, so a handler sleeping in a delay
    // fault wakes and the join below does not wait out the full delay.
    d->stopping = true;
  }
  d->stopCv.notify_all();
  d->server->stop();
  if (d->thread.joinable()) d->thread.join();
  // Resetting the server lets `start()` run again and makes a second `stop()`, such as the one in
  // the destructor, do nothing.
  d->server.reset();
}

int FakeResearchServer::port() const {
  return d->port;
}
bool FakeResearchServer::isTls() const {
  return !d->options.certPath.isEmpty();
}

QString FakeResearchServer::baseUrl() const {
  return QStringLiteral("%1://127.0.0.1:%2")
      .arg(isTls() ? QStringLiteral("https") : QStringLiteral("http"))
      .arg(d->port);
}

// No check for an existing userid is made: the old account is replaced by one with a fresh id, so
// experiments tied to the old id are no longer listed for it.
qint64 FakeResearchServer::addAccount(const QString& userid, const QString& password,
                                      const QString& email, bool emailConfirmed) {
  std::lock_guard lock(d->mutex);
  Account a;
  a.id = d->nextUserId++;
  a.userid = userid;
  a.password = password;
  a.email = email;
  a.username = userid;
  a.emailConfirmed = emailConfirmed;
  d->accounts[userid] = a;
  return a.id;
}

void FakeResearchServer::confirmEmail(const QString& userid) {
  std::lock_guard lock(d->mutex);
  if (d->accounts.count(userid)) d->accounts[userid].emailConfirmed = true;
}

void FakeResearchServer::setLoginMessage(const QString& userid, const QString& message) {
  std::lock_guard lock(d->mutex);
  if (d->accounts.count(userid)) d->accounts[userid].loginMessage = message;
}

void FakeResearchServer::setUserDataOverride(const QString& userid, const QString& key,
                                             const QJsonValue& value) {
  std::lock_guard lock(d->mutex);
  if (d->accounts.count(userid)) d->accounts[userid].userDataOverride.insert(key, value);
}

QPair<QString, QString> FakeResearchServer::issueTokens(const QString& userid) {
  std::lock_guard lock(d->mutex);
  return d->issue(userid);
}

void FakeResearchServer::expireAccessTokens() {
  std::lock_guard lock(d->mutex);
  // Every access token gets an expiry one second in the past, so `bearer` rejects them all, while
  // refresh tokens still work.
  for (auto& [_, entry] : d->accessTokens) entry.second = Clock::now() - std::chrono::seconds(1);
}

void FakeResearchServer::revokeRefreshTokens() {
  std::lock_guard lock(d->mutex);
  d->refreshTokens.clear();
}

bool FakeResearchServer::hasAccount(const QString& userid) const {
  std::lock_guard lock(d->mutex);
  return d->accounts.count(userid) > 0;
}

qint64 FakeResearchServer::addExperiment(const QString& ownerUserid, const QString& title,
                                         const QList<QPair<QString, QString>>& labels,
                                         const QStringList& fileList) {
  std::lock_guard lock(d->mutex);
  Experiment e;
  e.id = d->nextExpId++;
  // An unknown owner gives owner 0. Account ids start at 1, so no signed-in user ever sees such an
  // experiment.
  e.owner = d->accounts.count(ownerUserid) ? d->accounts[ownerUserid].id : 0;
  e.fields = QJsonObject{{QStringLiteral("isPrivate"), QStringLiteral("1")},
                         {QStringLiteral("expTitle"), title},
                         {QStringLiteral("expStartDate"), QStringLiteral("2024-10-01T09:00:00")},
                         {QStringLiteral("expEndDate"), QStringLiteral("2024-12-31T18:00:00")},
                         {QStringLiteral("expSummary"), QStringLiteral("summary")},
                         {QStringLiteral("dataType"), QStringLiteral("10")}};
  for (const auto& [code, explain] : labels) {
    e.eventlabel.append(
        QJsonObject{{QStringLiteral("eventName"), code}, {QStringLiteral("explain"), explain}});
  }
  e.fileList = fileList;
  d->experiments[e.id] = e;
  return e.id;
}

void FakeResearchServer::setExperimentField(qint64 expId, const QString& key,
                                            const QJsonValue& value) {
  std::lock_guard lock(d->mutex);
  // Keys set here override what the experiment list returns, including `expId`, `eventlabel` and
  // `fileList` (see `experimentObject`).
  if (d->experiments.count(expId)) d->experiments[expId].fields.insert(key, value);
}

QStringList FakeResearchServer::fileList(qint64 expId) const {
  std::lock_guard lock(d->mutex);
  auto it = d->experiments.find(expId);
  return it == d->experiments.end() ? QStringList{} : it->second.fileList;
}

QJsonArray FakeResearchServer::eventLabels(qint64 expId) const {
  std::lock_guard lock(d->mutex);
  auto it = d->experiments.find(expId);
  return it == d->experiments.end() ? QJsonArray{} : it->second.eventlabel;
}

QList<QJsonObject> FakeResearchServer::createdExperimentBodies() const {
  std::lock_guard lock(d->mutex);
  return d->createdBodies;
}

void FakeResearchServer::setTotalSizeLiteral(const QByteArray& literal) {
  std::lock_guard lock(d->mutex);
  d->totalSizeLiteral = literal;
}

// An unknown experiment or file name gives an empty array, the same as an empty upload.
QByteArray FakeResearchServer::uploadedFile(qint64 expId, const QString& fileName) const {
  std::lock_guard lock(d->mutex);
  auto it = d->experiments.find(expId);
  if (it == d->experiments.end()) return {};
  auto f = it->second.files.find(fileName);
  return f == it->second.files.end() ? QByteArray{} : f->second;
}

void FakeResearchServer::addDemoData(const QString& password) {
  // The account is created only once, but every call adds another experiment.
  if (!hasAccount(QStringLiteral("demo"))) {
    addAccount(QStringLiteral("demo"), password, QStringLiteral("demo@senvix.example"), true);
  }
  addExperiment(QStringLiteral("demo"), QStringLiteral("데모 실험"),
                {{QStringLiteral("0"), QStringLiteral("이벤트 없음")},
                 {QStringLiteral("1"), QStringLiteral("휴식")},
                 {QStringLiteral("2"), QStringLiteral("과제")}});
}

void FakeResearchServer::addFault(const FaultSpec& fault) {
  std::lock_guard lock(d->mutex);
  d->faults.append(fault);
}

void FakeResearchServer::clearFaults() {
  std::lock_guard lock(d->mutex);
  d->faults.clear();
}

QList<ReceivedRequest> FakeResearchServer::requests() const {
  std::lock_guard lock(d->mutex);
  return d->received;
}

// Takes a snapshot through `requests()` and then filters it by exact path, so query strings or
// trailing slashes must match.
QList<ReceivedRequest> FakeResearchServer::requests(const QString& path) const {
  QList<ReceivedRequest> out;
  for (const ReceivedRequest& r : requests()) {
    if (r.path == path) out << r;
  }
  return out;
}

void FakeResearchServer::clearRequests() {
  std::lock_guard lock(d->mutex);
  d->received.clear();
}

bool makeTestCertificates(const QString& dir, QString* error) {
  QDir().mkpath(dir);
  auto run = [&](const QStringList& args) {
    QProcess p;
    p.setWorkingDirectory(dir);
    p.start(QStringLiteral("openssl"), args);
    // Each command gets up to 60 seconds. A crash or a non-zero exit counts as failure, and the
    // command line together with openssl's stderr goes into `error`.
    if (!p.waitForFinished(60000) || p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0) {
      if (error) {
        *error =
            QStringLiteral("openssl %1 failed: %2")
                .arg(args.join(QLatin1Char(' ')), QString::fromLocal8Bit(p.readAllStandardError()));
      }
      return false;
    }
    return true;
  };
  QFile ext(QDir(dir).filePath(QStringLiteral("server.ext")));
  // Failing to create the extensions file returns false without setting `error`.
  if (!ext.open(QIODevice::WriteOnly)) return false;
  ext.write(
      "subjectAltName=IP:127.0.0.1,DNS:localhost\n"
      "basicConstraints=CA:FALSE\n"
      "keyUsage=digitalSignature,keyEncipherment\n"
      "extendedKeyUsage=serverAuth\n");
  ext.close();
  // All keys are elliptic-curve P-256 keys.
  const QString ec = QStringLiteral("ec");
  const QStringList ecOpts = {QStringLiteral("-pkeyopt"),
                              QStringLiteral("ec_paramgen_curve:P-256")};
  return run(QStringList{QStringLiteral("req"), QStringLiteral("-x509"), QStringLiteral("-newkey"),
                         ec} +
             ecOpts +
             QStringList{QStringLiteral("-nodes"), QStringLiteral("-keyout"),
                         QStringLiteral("ca.key"), QStringLiteral("-out"), QStringLiteral("ca.pem"),
                         QStringLiteral("-days"), QStringLiteral("2"), QStringLiteral("-subj"),
                         QStringLiteral("/CN=Senvix Test CA"), QStringLiteral("-addext"),
                         QStringLiteral("basicConstraints=critical,CA:TRUE"),
                         QStringLiteral("-addext"),
                         QStringLiteral("keyUsage=critical,keyCertSign,cRLSign")}) &&
         run(QStringList{QStringLiteral("req"), QStringLiteral("-newkey"), ec} + ecOpts +
             QStringList{QStringLiteral("-nodes"), QStringLiteral("-keyout"),
                         QStringLiteral("server.key"), QStringLiteral("-out"),
                         QStringLiteral("server.csr"), QStringLiteral("-subj"),
                         QStringLiteral("/CN=127.0.0.1")}) &&
         run({QStringLiteral("x509"), QStringLiteral("-req"), QStringLiteral("-in"),
              QStringLiteral("server.csr"), QStringLiteral("-CA"), QStringLiteral("ca.pem"),
              QStringLiteral("-CAkey"), QStringLiteral("ca.key"), QStringLiteral("-CAcreateserial"),
              QStringLiteral("-out"), QStringLiteral("server.pem"), QStringLiteral("-days"),
              QStringLiteral("2"), QStringLiteral("-extfile"), QStringLiteral("server.ext")}) &&
         run(QStringList{QStringLiteral("req"), QStringLiteral("-x509"), QStringLiteral("-newkey"),
                         ec} +
             ecOpts +
             QStringList{QStringLiteral("-nodes"), QStringLiteral("-keyout"),
                         QStringLiteral("other.key"), QStringLiteral("-out"),
                         QStringLiteral("other.pem"), QStringLiteral("-days"), QStringLiteral("2"),
                         QStringLiteral("-subj"), QStringLiteral("/CN=127.0.0.1"),
                         QStringLiteral("-addext"), QStringLiteral("subjectAltName=IP:127.0.0.1")});
}

}  // namespace fakeserver
