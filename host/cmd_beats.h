#pragma once
// `hrv --recording`: the standard HRV of a recording, reached through the hrv command.

#include <QStringList>

int runHrvRecording(const QStringList& args);
