/*
 * Builds a User from the server's userData object, rejecting values of the wrong JSON type.
 */
#include "model/user.h"

#include <QJsonValue>
#include <QStringList>

#include <cmath>

std::optional<User> User::fromJson(const QJsonObject& userData, QString* error) {
  auto fail = [&](const QString& why) -> std::optional<User> {
    if (error) *error = why;
    return std::nullopt;
  };
  static const QStringList kTextKeys = {
      QStringLiteral("ID"),           QStringLiteral("userEmail"), QStringLiteral("userName"),
      QStringLiteral("userPasswd"),   QStringLiteral("userPhone"), QStringLiteral("orgCategory"),
      QStringLiteral("organization"), QStringLiteral("department")};
  for (const QString& key : kTextKeys) {
    const QJsonValue v = userData.value(key);
    // Absent and null are accepted, but a number in "userEmail" fails.
    if (!v.isUndefined() && !v.isNull() && !v.isString()) {
      return fail(QStringLiteral("userData.%1 is not a text").arg(key));
    }
  }
  User user;
  const QJsonValue id = userData.value(QStringLiteral("userId"));
  if (!id.isUndefined() && !id.isNull()) {
    const double d = id.toDouble();
    // JSON numbers arrive as doubles: 3.5 fails, and the 9e15 limit keeps the value below 2^53,
    // where every integer is exact.
    if (!id.isDouble() || std::floor(d) != d || std::abs(d) > 9.0e15) {
      return fail(QStringLiteral("userData.userId is not an integer"));
    }
    user.userId = static_cast<qint64>(d);
  }
  // An absent or null name becomes "".
  user.userName = userData.value(QStringLiteral("userName")).toString();
  return user;
}
