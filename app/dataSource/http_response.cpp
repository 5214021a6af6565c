/*
 * Gives each HttpErrorKind the short name used in diagnostic lines, for example the kind part of
 * describeFailure's "kind: text".
 */
#include "dataSource/http_response.h"

QString httpErrorKindName(HttpErrorKind kind) {
  switch (kind) {
    case HttpErrorKind::None:
      return QStringLiteral("none");
    case HttpErrorKind::ConnectionTimeout:
      return QStringLiteral("connectionTimeout");
    case HttpErrorKind::SendTimeout:
      return QStringLiteral("sendTimeout");
    case HttpErrorKind::ReceiveTimeout:
      return QStringLiteral("receiveTimeout");
    case HttpErrorKind::Cancelled:
      return QStringLiteral("cancel");
    case HttpErrorKind::BadCertificate:
      return QStringLiteral("badCertificate");
    case HttpErrorKind::BadResponse:
      return QStringLiteral("badResponse");
    // BadStatus shares the name of BadResponse, so a diagnostic line reads badResponse for both.
    case HttpErrorKind::BadStatus:
      return QStringLiteral("badResponse");
    case HttpErrorKind::ConnectionError:
      return QStringLiteral("connectionError");
    case HttpErrorKind::Unknown:
      return QStringLiteral("unknown");
  }
  // Reached only for a value outside the enumerators, such as one cast from an integer.
  return QStringLiteral("unknown");
}
