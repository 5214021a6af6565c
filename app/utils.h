#pragma once
// Duration texts shared by every screen: the Korean long form ("1시 5분 30초") and the
// clock form ("00:15:31").

#include <QString>

#include <chrono>
#include <optional>

QString durationToString(std::chrono::microseconds duration);
// Reads the Korean long form; throws std::invalid_argument on any other text.
std::chrono::seconds stringToDuration(const QString& text);
// The same, without an error: none for any other text.
std::optional<qint64> durationSeconds(const QString& text);
QString durationToStringWithComma(double seconds);
