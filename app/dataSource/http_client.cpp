/*
 * Sends one HTTP request through a QNetworkAccessManager and turns the reply into an HttpResponse.
 * send builds the address and the request, records a Pending entry with its timers, and wires
 * reply signals that advance the entry's phase and re-arm its timers. It then suspends on the
 * entry's completion. finish runs from the reply's finished signal: it cancels the timers,
 * classifies the outcome and completes the entry. Timers and size checks end a call only by
 * aborting the reply and setting flags that finish reads. The destructor completes calls that are
 * still waiting as cancelled.
 */
#include "dataSource/http_client.h"

#include <QCoreApplication>
#include <QHttpMultiPart>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QSslConfiguration>
#include <QUrl>

#include <algorithm>

#include "core/qt_scheduler.h"
#include "core/server_settings.h"
#include "service/completion.h"

namespace {
// Copied into each client when it is constructed, so a later change reaches only clients created
// afterwards.
HttpLimits g_defaultLimits;

// The phase at the moment of a time-out picks the error kind reported. It only moves forward.
enum class Phase { Connecting, Sending, Waiting };

// Errors not listed map to Unknown. NoError maps to None, which finish turns into BadResponse.
HttpErrorKind kindOf(QNetworkReply::NetworkError error) {
  switch (error) {
    case QNetworkReply::NoError:
      return HttpErrorKind::None;
    case QNetworkReply::TimeoutError:
      return HttpErrorKind::ConnectionTimeout;
    case QNetworkReply::OperationCanceledError:
      return HttpErrorKind::Cancelled;
    case QNetworkReply::SslHandshakeFailedError:
      return HttpErrorKind::BadCertificate;
    case QNetworkReply::ConnectionRefusedError:
    case QNetworkReply::RemoteHostClosedError:
    case QNetworkReply::HostNotFoundError:
    case QNetworkReply::TemporaryNetworkFailureError:
    case QNetworkReply::NetworkSessionFailedError:
    case QNetworkReply::BackgroundRequestNotAllowedError:
    case QNetworkReply::UnknownNetworkError:
    case QNetworkReply::ProxyConnectionRefusedError:
    case QNetworkReply::ProxyConnectionClosedError:
    case QNetworkReply::ProxyNotFoundError:
    case QNetworkReply::ProxyTimeoutError:
      return HttpErrorKind::ConnectionError;
    case QNetworkReply::ProtocolFailure:
    case QNetworkReply::ProtocolUnknownError:
    case QNetworkReply::InsecureRedirectError:
    case QNetworkReply::TooManyRedirectsError:
      return HttpErrorKind::BadResponse;
    default:
      return HttpErrorKind::Unknown;
  }
}

}  // namespace

// Shared by send, finish and the timer and signal lambdas. The lambdas hold weak pointers, so a
// signal for an entry that is gone does nothing.
struct HttpClient::Pending {
  QNetworkReply* reply = nullptr;
  Completion<HttpResponse> done;
  Scheduler::Handle timer = 0;       // inactivity while connecting and sending
  Scheduler::Handle limitTimer = 0;  // the overall deadline, or the wait for a slow answer
  Phase phase = Phase::Connecting;
  bool slowAnswer = false;
  bool timedOut = false;
  QString timeoutText;
  qint64 oversizedBytes = -1;  // >= 0: the answer passed the size limit
};

HttpClient::HttpClient(Scheduler* scheduler, QObject* parent)
    : QObject(parent),
      manager_(new QNetworkAccessManager(this)),
      scheduler_(scheduler),
      limits_(g_defaultLimits) {
  // Without a scheduler from the caller, the client owns a real-time one for its whole lifetime.
  if (!scheduler_) {
    ownScheduler_ = std::make_unique<QtScheduler>();
    scheduler_ = ownScheduler_.get();
  }
  // A redirect is reported, never followed: it would carry the bearer header elsewhere.
  manager_->setRedirectPolicy(QNetworkRequest::ManualRedirectPolicy);
}

HttpClient::~HttpClient() {
  // Callers still waiting learn that the client is gone, from the event loop: resuming them
  // here would run their code while their owner is half destroyed.
  const auto pending = pending_;
  pending_.clear();
  for (const auto& p : pending) {
    scheduler_->cancel(p->timer);
    scheduler_->cancel(p->limitTimer);
    // Disconnected before abort, so any signal abort raises cannot reach finish on a client that
    // is being destroyed.
    QObject::disconnect(p->reply, nullptr, this, nullptr);
    p->reply->abort();
    HttpResponse r;
    r.error = HttpErrorKind::Cancelled;
    r.errorText = QStringLiteral("the HTTP client was closed");
    r.clientClosed = true;
    // The application object is the posting target because it outlives this client.
    p->done.completeLater(std::move(r), [](auto resume) {
      QMetaObject::invokeMethod(QCoreApplication::instance(), std::move(resume),
                                Qt::QueuedConnection);
    });
  }
}

void HttpClient::setDefaultLimits(const HttpLimits& limits) {
  g_defaultLimits = limits;
}

QString HttpClient::baseUrl() const {
  // Read at each call, so a changed server setting applies to the next call of any client without
  // a base address of its own.
  return baseUrl_.isEmpty() ? serverSettings::serverUrl() : baseUrl_;
}

void HttpClient::armTimer(const std::shared_ptr<Pending>& p) {
  // Each progress signal drops the previous inactivity timer and restarts the full period.
  scheduler_->cancel(p->timer);
  p->timer = 0;
  // Once the request is sent only the deadline counts: a server dripping its answer byte by
  // byte would otherwise hold the call open for ever.
  if (p->phase == Phase::Waiting) return;
  std::weak_ptr<Pending> weak = p;
  const QString why = QStringLiteral("no progress for %1 ms").arg(limits_.inactivity.count());
  p->timer = scheduler_->after(limits_.inactivity, [weak, why]() {
    if (auto p = weak.lock(); p && p->reply) {
      p->timedOut = true;
      p->timeoutText = why;
      // Aborting triggers finish, which reads timedOut and timeoutText to report a time-out of the
      // current phase.
      p->reply->abort();
    }
  });
}

void HttpClient::stopAfter(const std::shared_ptr<Pending>& p, std::chrono::milliseconds limit,
                           const QString& why) {
  // Replaces any earlier limit timer, so only one overall limit is ever active per call.
  scheduler_->cancel(p->limitTimer);
  std::weak_ptr<Pending> weak = p;
  p->limitTimer = scheduler_->after(limit, [weak, why]() {
    if (auto p = weak.lock(); p && p->reply) {
      p->timedOut = true;
      p->timeoutText = why;
      p->reply->abort();
    }
  });
}

QCoro::Task<HttpResponse> HttpClient::send(HttpRequest request) {
  QString base = baseUrl();
  while (base.endsWith(QLatin1Char('/'))) base.chop(1);
  const QUrl url(base + request.path);

  QString why;
  // A refused address returns at once, with no reply and no timers; it is reported as
  // BadCertificate with no answer.
  if (!serverSettings::isAllowedServerUrl(url, &why)) {
    HttpResponse r;
    r.error = HttpErrorKind::BadCertificate;
    r.errorText = QStringLiteral("refused to send: ") + why;
    co_return r;
  }

  QNetworkRequest req(url);
  // Plain HTTP gets no TLS settings. HTTPS uses the default CA set plus any configured extra
  // certificates, and requires peer verification.
  if (url.scheme() == QLatin1String("https")) {
    QSslConfiguration ssl = QSslConfiguration::defaultConfiguration();
    const auto extra = serverSettings::extraCaCertificates();
    if (!extra.isEmpty()) ssl.addCaCertificates(extra);
    ssl.setPeerVerifyMode(QSslSocket::VerifyPeer);
    req.setSslConfiguration(ssl);
  }
  for (const auto& [name, value] : request.headers) req.setRawHeader(name, value);

  QNetworkReply* reply = nullptr;
  // Form parts take precedence: when present, `body` is ignored and the method is sent as given
  // with a multipart body.
  if (!request.form.isEmpty() || request.multipart) {
    auto* multi = new QHttpMultiPart(QHttpMultiPart::FormDataType);
    for (const HttpFormPart& f : request.form) {
      QHttpPart part;
      QString disposition = QStringLiteral("form-data; name=\"%1\"").arg(f.name);
      if (!f.fileName.isEmpty()) {
        // Quotes and line breaks would end the header early.
        QString name = f.fileName;
        name.replace(QLatin1Char('"'), QStringLiteral("%22"))
            .remove(QLatin1Char('\r'))
            .remove(QLatin1Char('\n'));
        disposition += QStringLiteral("; filename=\"%1\"").arg(name);
      }
      part.setRawHeader("Content-Disposition", disposition.toUtf8());
      if (!f.contentType.isEmpty()) part.setRawHeader("Content-Type", f.contentType);
      part.setBody(f.data);
      multi->append(part);
    }
    reply = manager_->sendCustomRequest(req, request.method, multi);
    // Parenting the multipart body to the reply keeps it alive for the upload and frees it with
    // the reply.
    multi->setParent(reply);
  } else if (request.method == "GET") {
    reply = manager_->get(req);
  } else {
    reply = manager_->sendCustomRequest(req, request.method, request.body);
  }

  auto p = std::make_shared<Pending>();
  p->reply = reply;
  p->slowAnswer = request.slowAnswer;
  pending_.append(p);
  armTimer(p);
  // A slow-answer call has no limit from the start; its wait is armed only when requestSent fires.
  if (!p->slowAnswer) {
    stopAfter(p, limits_.deadline,
              QStringLiteral("not complete within %1 ms").arg(limits_.deadline.count()));
  }
  std::weak_ptr<Pending> weak = p;
  auto progress = [this, weak]() {
    if (auto p = weak.lock()) armTimer(p);
  };
  connect(reply, &QNetworkReply::uploadProgress, this, [this, weak](qint64 sent, qint64) {
    if (auto p = weak.lock()) {
      // Only bytes actually sent move Connecting to Sending. A stall before the first byte is
      // therefore a connection time-out, and a stall after it a send time-out.
      if (sent > 0 && p->phase == Phase::Connecting) p->phase = Phase::Sending;
      armTimer(p);
    }
  });
  connect(reply, &QNetworkReply::requestSent, this, [this, weak]() {
    // The guard keeps a repeated requestSent from restarting the slow-answer wait.
    if (auto p = weak.lock(); p && p->phase != Phase::Waiting) {
      p->phase = Phase::Waiting;
      armTimer(p);
      if (p->slowAnswer) {
        stopAfter(p, limits_.slowAnswerWait,
                  QStringLiteral("no answer within %1 ms").arg(limits_.slowAnswerWait.count()));
      }
    }
  });
  // Completing the TLS handshake counts as progress while connecting.
  connect(reply, &QNetworkReply::encrypted, this, progress);
  // The declared size and what has arrived so far are checked as the answer comes in, so an
  // oversized answer is dropped before it fills the memory.
  auto checkSize = [this, weak]() {
    auto p = weak.lock();
    if (!p || !p->reply) return;
    const QVariant declared = p->reply->header(QNetworkRequest::ContentLengthHeader);
    // The larger of the buffered bytes and the declared length is checked. With the 16 MiB default
    // limit, an answer declaring 20 MiB is therefore aborted on its headers, before any body
    // arrives.
    const qint64 size =
        std::max(p->reply->bytesAvailable(), declared.isValid() ? declared.toLongLong() : 0);
    if (size > limits_.maxAnswerBytes) {
      p->oversizedBytes = size;
      p->reply->abort();
    }
  };
  connect(reply, &QNetworkReply::metaDataChanged, this, checkSize);
  connect(reply, &QNetworkReply::readyRead, this, checkSize);
  connect(reply, &QNetworkReply::finished, this, [this, weak]() {
    if (auto p = weak.lock()) finish(p);
  });

  // Suspends until finish or the destructor completes this entry.
  co_return co_await p->done;
}

void HttpClient::finish(const std::shared_ptr<Pending>& p) {
  scheduler_->cancel(p->timer);
  scheduler_->cancel(p->limitTimer);
  pending_.removeOne(p);
  QNetworkReply* reply = p->reply;
  HttpResponse r;
  const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
  // Errors below 200 are transport failures (refused, reset, TLS, ...): a status line followed
  // by a broken connection is not an answer.
  const bool transportFailed = reply->error() != QNetworkReply::NoError && reply->error() < 200;
  // Order matters: a size or timer abort also leaves an error on the reply, so the oversize and
  // time-out flags must win over the reply's own error.
  if (p->oversizedBytes >= 0) {
    // Only the size is reported: the body is neither kept nor logged.
    r.error = HttpErrorKind::BadResponse;
    r.errorText = QStringLiteral("answer of %1 bytes is above the limit of %2 bytes")
                      .arg(p->oversizedBytes)
                      .arg(limits_.maxAnswerBytes);
  } else if (status.isValid() && !p->timedOut && !transportFailed) {
    // Any HTTP status counts as an answer and keeps its body; a status outside 2xx additionally
    // gets BadStatus.
    r.hasAnswer = true;
    r.status = status.toInt();
    r.body = reply->readAll();
    if (!r.isSuccess()) {
      r.error = HttpErrorKind::BadStatus;
      r.errorText = QStringLiteral("status %1").arg(r.status);
    }
  } else if (p->timedOut) {
    // The phase picks the kind, not which timer fired. For example, the overall deadline expiring
    // during the body upload gives SendTimeout.
    r.error = p->phase == Phase::Connecting ? HttpErrorKind::ConnectionTimeout
              : p->phase == Phase::Sending  ? HttpErrorKind::SendTimeout
                                            : HttpErrorKind::ReceiveTimeout;
    r.errorText = p->timeoutText;
  } else {
    r.error = kindOf(reply->error());
    // A reply that ended with neither a status nor an error is still not an answer.
    if (r.error == HttpErrorKind::None) r.error = HttpErrorKind::BadResponse;
    r.errorText = reply->errorString();
  }
  // Clearing the pointer makes any timer or size callback still queued for this entry do nothing.
  p->reply = nullptr;
  reply->deleteLater();
  p->done.complete(std::move(r));
}
