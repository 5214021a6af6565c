#pragma once
// Shared helpers for the test executables.

#include <QByteArray>
#include <QString>
#include <QTemporaryDir>

namespace testsupport {

// Reads a whole file as bytes; empty when it cannot be read.
QByteArray readFile(const QString& path);

}  // namespace testsupport
