#pragma once
// One line of secret input (a password) from standard input. On a terminal the typed
// characters are not echoed; from a pipe or file the line is read as it is.

#include <QString>

#include <optional>

// The line without its line ending; none at end of input. `prompt` is written to stderr, and
// only when stdin is a terminal.
std::optional<QString> readSecretLine(const QString& prompt);
