#pragma once
// Failures that reach the screens carry a short message; their text form is "Exception: "
// followed by it, and the screens pick their Korean message by testing that text.

#include <QByteArray>

#include <QString>

#include <exception>

#include "model/json_text.h"

class ServerError : public std::exception {
 public:
  explicit ServerError(QString message, QString detail = {})
      : message_(std::move(message)), detail_(std::move(detail)), what_(textForm().toUtf8()) {}

  // "network", "fail", "email", "error", "exp", or a server's field error text.
  const QString& message() const { return message_; }
  // What went wrong underneath (for diagnostic lines; never shown).
  const QString& detail() const { return detail_; }
  QString textForm() const { return QStringLiteral("Exception: ") + message_; }
  const char* what() const noexcept override { return what_.constData(); }

 private:
  QString message_;
  QString detail_;
  QByteArray what_;
};
