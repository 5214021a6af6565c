#pragma once
// Diagnostic lines: plain texts for the console, never shown to the user, no levels.

#include <QString>

#include <functional>

void diag(const QString& line);

// Tests capture diagnostics by installing a sink; an empty function restores stderr.
using DiagSink = std::function<void(const QString&)>;
void setDiagSink(DiagSink sink);
