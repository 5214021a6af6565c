#pragma once
// The program's only file log: "debug_log.txt" in the working directory, append-only.

#include <QString>

#include <chrono>

// "YYYY-MM-DD HH:MM:SS.mmm", plus three more digits when the microseconds are not zero.
QString debugLogTimestamp(std::chrono::system_clock::time_point t);

// Appends "<timestamp>: <message>\n". Returns false when the file cannot be written.
bool logToFile(const QString& message);
// Same, for a given path and time (tests).
bool logToFile(const QString& path, const QString& message,
               std::chrono::system_clock::time_point t);
