/*
 * Converts between durations and the Korean long form and formats seconds as clock text;
 * stringToDuration accepts the whole-second texts durationToString produces, and durationSeconds
 * wraps it without an exception.
 */
#include "utils.h"

#include <QStringList>

#include <algorithm>
#include <cmath>
#include <stdexcept>

QString durationToString(std::chrono::microseconds duration) {
  const std::int64_t t = duration.count();
  // Integer division truncates each unit, e.g. 3,930,500,000 µs gives 1 hour, 5 minutes and 30
  // seconds, "1시 5분 30초"; hours are not wrapped.
  const std::int64_t hours = t / 3600000000LL;
  const std::int64_t minutes = (t / 60000000LL) % 60;
  const std::int64_t seconds = (t / 1000000LL) % 60;
  return QStringLiteral("%1시 %2분 %3초").arg(hours).arg(minutes).arg(seconds);
}

std::chrono::seconds stringToDuration(const QString& text) {
  // Only the form durationToString makes: three blank-separated parts, each a run of decimal
  // digits directly followed by its unit. No signs, no units in the middle, no overflow.
  const auto fail = [&]() -> std::invalid_argument {
    return std::invalid_argument("not a duration: " + text.toStdString());
  };
  // Splitting on single spaces means an extra space adds a part, so the count check fails.
  const QStringList parts = text.split(QLatin1Char(' '));
  if (parts.size() != 3) throw fail();
  auto number = [&](const QString& part, QChar unit) {
    if (part.size() < 2 || part.back() != unit) throw fail();
    std::int64_t v = 0;
    for (qsizetype i = 0; i + 1 < part.size(); ++i) {
      const QChar c = part[i];
      if (c < QLatin1Char('0') || c > QLatin1Char('9')) throw fail();
      // Each digit is added with checked arithmetic, so a number too large for 64 bits throws
      // instead of wrapping.
      if (__builtin_mul_overflow(v, 10, &v) || __builtin_add_overflow(v, c.unicode() - '0', &v))
        throw fail();
    }
    return v;
  };
  const std::int64_t h = number(parts[0], QChar(u'시'));
  const std::int64_t m = number(parts[1], QChar(u'분'));
  const std::int64_t s = number(parts[2], QChar(u'초'));
  std::int64_t total = 0;
  std::int64_t minutesPart = 0;
  // E.g. "1시 5분 30초" gives 3600 + 300 + 30 = 3930 seconds; minutes or seconds above 59 are
  // accepted and simply added.
  if (__builtin_mul_overflow(h, 3600, &total) || __builtin_mul_overflow(m, 60, &minutesPart) ||
      __builtin_add_overflow(total, minutesPart, &total) ||
      __builtin_add_overflow(total, s, &total))
    throw fail();
  return std::chrono::seconds(total);
}

std::optional<qint64> durationSeconds(const QString& text) {
  try {
    return stringToDuration(text).count();
  } catch (const std::invalid_argument&) {
    return std::nullopt;
  }
}

QString durationToStringWithComma(double seconds) {
  // Beyond about 292 billion years the whole seconds no longer fit; NaN counts as zero.
  constexpr double kLimit = 9.2e18;
  // trunc drops the fraction toward zero before the cast, e.g. 931.7 becomes 931 and prints
  // "00:15:31"; hours take more than two digits when needed.
  const double t = std::isnan(seconds) ? 0.0 : std::clamp(std::trunc(seconds), -kLimit, kLimit);
  const std::int64_t s = static_cast<std::int64_t>(t);
  const auto pad = [](std::int64_t v) { return QString::number(v).rightJustified(2, '0'); };
  return pad(s / 3600) + ':' + pad((s / 60) % 60) + ':' + pad(s % 60);
}
