#include "utils.h"

#include <QStringList>

#include <cmath>
#include <stdexcept>

QString durationToString(std::chrono::microseconds duration) {
  const std::int64_t t = duration.count();
  const std::int64_t hours = t / 3600000000LL;
  const std::int64_t minutes = (t / 60000000LL) % 60;
  const std::int64_t seconds = (t / 1000000LL) % 60;
  return QStringLiteral("%1시 %2분 %3초").arg(hours).arg(minutes).arg(seconds);
}

std::chrono::seconds stringToDuration(const QString& text) {
  const QStringList parts = text.split(QLatin1Char(' '));
  if (parts.size() < 3) throw std::invalid_argument("not a duration: " + text.toStdString());
  auto number = [&](QString part, QChar unit) {
    part.remove(unit);
    bool ok = false;
    const qlonglong v = part.toLongLong(&ok);
    if (!ok) throw std::invalid_argument("not a duration: " + text.toStdString());
    return v;
  };
  const qlonglong h = number(parts[0], QChar(u'시'));
  const qlonglong m = number(parts[1], QChar(u'분'));
  const qlonglong s = number(parts[2], QChar(u'초'));
  return std::chrono::seconds(h * 3600 + m * 60 + s);
}

std::optional<qint64> durationSeconds(const QString& text) {
  try {
    return stringToDuration(text).count();
  } catch (const std::invalid_argument&) {
    return std::nullopt;
  }
}

QString durationToStringWithComma(double seconds) {
  const std::int64_t s = static_cast<std::int64_t>(std::trunc(seconds));
  const auto pad = [](std::int64_t v) { return QString::number(v).rightJustified(2, '0'); };
  return pad(s / 3600) + ':' + pad((s / 60) % 60) + ':' + pad(s % 60);
}
