/*
 * Formats a local-time timestamp from a system_clock point and appends one UTF-8 line per message
 * to a log file, opening the file anew on each call.
 */
#include "core/debug_log.h"

#include <QFile>

#include <ctime>

QString debugLogTimestamp(std::chrono::system_clock::time_point t) {
  using namespace std::chrono;
  const auto us = duration_cast<microseconds>(t.time_since_epoch()).count();
  std::int64_t secs = us / 1000000;
  std::int64_t frac = us % 1000000;
  // Pre-epoch times give a negative remainder; borrowing one second keeps frac in 0..999999, e.g.
  // -1500 µs becomes secs -1 and frac 998500.
  if (frac < 0) {
    frac += 1000000;
    --secs;
  }
  const std::time_t tt = static_cast<std::time_t>(secs);
  std::tm local{};
#ifdef _WIN32
  localtime_s(&local, &tt);
#else
  localtime_r(&tt, &local);
#endif
  QString s = QString::asprintf("%04d-%02d-%02d %02d:%02d:%02d.%03d", local.tm_year + 1900,
                                local.tm_mon + 1, local.tm_mday, local.tm_hour, local.tm_min,
                                local.tm_sec, static_cast<int>(frac / 1000));
  if (frac % 1000 != 0) s += QString::asprintf("%03d", static_cast<int>(frac % 1000));
  return s;
}

bool logToFile(const QString& path, const QString& message,
               std::chrono::system_clock::time_point t) {
  QFile f(path);
  if (!f.open(QIODevice::WriteOnly | QIODevice::Append)) return false;
  const QByteArray line = (debugLogTimestamp(t) + QStringLiteral(": ") + message + "\n").toUtf8();
  // Succeeds only when every byte was written and the flush worked.
  return f.write(line) == line.size() && f.flush();
}

bool logToFile(const QString& message) {
  return logToFile(QStringLiteral("debug_log.txt"), message, std::chrono::system_clock::now());
}
