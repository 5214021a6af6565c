#pragma once
// The HTTP client of one data source: full addresses built from the server setting, bearer and
// content-type headers set per call, form/multipart/JSON bodies, and an answer that says
// whether the server answered at all. Each data source owns one.
//
// A request that stops making progress for `inactivityTimeout` is abandoned and reported as a
// time-out of the phase it was in (connecting, sending, waiting for the answer), so a server
// that never answers cannot hang the program.

#include <QByteArray>
#include <QList>
#include <QObject>
#include <QPair>
#include <QString>

#include <chrono>
#include <memory>

#include <qcoro/qcorotask.h>

#include "core/scheduler.h"

class QNetworkAccessManager;
class QNetworkReply;

// How a call ended without a 2xx answer.
enum class HttpErrorKind {
  None,
  ConnectionTimeout,  // no connection within the time-out
  SendTimeout,        // the request body stalled
  ReceiveTimeout,     // the answer did not come
  Cancelled,          // abandoned (the client was closed)
  BadCertificate,     // TLS verification failed, or an address refused as insecure
  BadResponse,        // an answer that is not HTTP
  BadStatus,          // an answer with a status outside 200-299
  ConnectionError,    // refused, reset, dropped, name not resolved
  Unknown,
};

QString httpErrorKindName(HttpErrorKind kind);

struct HttpFormPart {
  QString name;
  QByteArray data;
  QString fileName;  // empty: a text field
  QByteArray contentType;
};

struct HttpRequest {
  QByteArray method = "GET";
  QString path;  // appended to the base address unchanged
  QList<QPair<QByteArray, QByteArray>> headers;
  QByteArray body;           // raw body (JSON); used when `form` is empty
  QList<HttpFormPart> form;  // multipart/form-data, parts in this order
  bool multipart = false;    // send `form` even when it is empty
};

struct HttpResponse {
  bool hasAnswer = false;  // the server answered with an HTTP status
  int status = 0;
  QByteArray body;
  HttpErrorKind error = HttpErrorKind::None;
  QString errorText;          // the client's description of a failure
  bool clientClosed = false;  // the owning client was destroyed while waiting

  bool isSuccess() const { return hasAnswer && status >= 200 && status < 300; }
  bool isErrorAnswer() const { return hasAnswer && !isSuccess(); }
};

class HttpClient : public QObject {
  Q_OBJECT
 public:
  static constexpr std::chrono::milliseconds kDefaultInactivityTimeout{30000};

  // `scheduler` drives the inactivity time-out; null: a real-time scheduler of its own.
  explicit HttpClient(Scheduler* scheduler = nullptr, QObject* parent = nullptr);
  ~HttpClient() override;

  // Base address used for this client's calls; empty: the server setting at call time.
  void setBaseUrl(const QString& url) { baseUrl_ = url; }
  QString baseUrl() const;

  void setInactivityTimeout(std::chrono::milliseconds timeout) { timeout_ = timeout; }
  // Process-wide default for new clients (tests use a short one).
  static void setDefaultInactivityTimeout(std::chrono::milliseconds timeout);

  QCoro::Task<HttpResponse> send(HttpRequest request);

 private:
  struct Pending;
  void finish(const std::shared_ptr<Pending>& p);
  void armTimer(const std::shared_ptr<Pending>& p);

  QNetworkAccessManager* manager_;
  Scheduler* scheduler_;
  std::unique_ptr<Scheduler> ownScheduler_;
  QString baseUrl_;
  std::chrono::milliseconds timeout_;
  QList<std::shared_ptr<Pending>> pending_;
};
