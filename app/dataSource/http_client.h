#pragma once
// The HTTP client of one data source: full addresses built from the server setting, bearer and
// content-type headers set per call, form/multipart/JSON bodies, and an answer that says
// whether the server answered at all. Each data source owns one.
//
// Limits, so that no server can hang the program or fill its memory: connecting and sending
// are abandoned after 30 s without progress; a call must be complete within 60 s, except an
// upload, whose answer is awaited up to 10 minutes after its body was sent (the server stores
// the file first); an answer above 16 MiB is an error. A time-out is reported as one of the
// phase it was in (connecting, sending, waiting for the answer).

#include <QByteArray>
#include <QList>
#include <QObject>
#include <QPair>
#include <QString>

#include <chrono>
#include <memory>

#include <qcoro/qcorotask.h>

#include "core/scheduler.h"
#include "dataSource/http_response.h"

class QNetworkAccessManager;
class QNetworkReply;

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
  // The server may take long to answer once the body is sent (an upload): no overall
  // deadline, the answer is awaited up to `HttpLimits::slowAnswerWait`.
  bool slowAnswer = false;
};

struct HttpLimits {
  std::chrono::milliseconds inactivity{30000};  // connecting and sending
  std::chrono::milliseconds deadline{60000};    // the whole call
  std::chrono::milliseconds slowAnswerWait{600000};
  qint64 maxAnswerBytes = 16 * 1024 * 1024;
};

class HttpClient : public QObject {
  Q_OBJECT
 public:
  // `scheduler` drives the inactivity time-out; null: a real-time scheduler of its own.
  explicit HttpClient(Scheduler* scheduler = nullptr, QObject* parent = nullptr);
  ~HttpClient() override;

  // Base address used for this client's calls; empty: the server setting at call time.
  void setBaseUrl(const QString& url) { baseUrl_ = url; }
  QString baseUrl() const;

  void setLimits(const HttpLimits& limits) { limits_ = limits; }
  const HttpLimits& limits() const { return limits_; }
  // Process-wide default for new clients (tests use short ones).
  static void setDefaultLimits(const HttpLimits& limits);

  QCoro::Task<HttpResponse> send(HttpRequest request);

 private:
  struct Pending;
  void finish(const std::shared_ptr<Pending>& p);
  void armTimer(const std::shared_ptr<Pending>& p);
  void stopAfter(const std::shared_ptr<Pending>& p, std::chrono::milliseconds limit,
                 const QString& why);

  QNetworkAccessManager* manager_;
  Scheduler* scheduler_;
  std::unique_ptr<Scheduler> ownScheduler_;
  QString baseUrl_;
  HttpLimits limits_;
  QList<std::shared_ptr<Pending>> pending_;
};
