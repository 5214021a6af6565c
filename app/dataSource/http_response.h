#pragma once
// How an HTTP call ended: the server's status and body, or why there was no answer.

#include <QByteArray>
#include <QString>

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
