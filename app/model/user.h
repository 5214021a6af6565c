#pragma once
// The signed-in user as the research server describes it ("userData"). The id is what counts:
// recordings are stored and listed under it. The name is only shown (command line).

#include <QJsonObject>
#include <QString>

#include <optional>

class User {
 public:
  std::optional<qint64> userId;
  QString userName;  // "" when the server gives none

  // Fails (nullopt, `error` set) when "userId" is neither absent/null nor an integer, or when
  // one of the descriptive keys holds something other than absent/null/text.
  static std::optional<User> fromJson(const QJsonObject& userData, QString* error = nullptr);

  bool operator==(const User&) const = default;
};
