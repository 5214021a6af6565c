#pragma once
// Preset event times are not kept by the research server, so they are remembered on this
// computer (QSettings), per experiment id, and put back when that experiment is loaded.

#include <QList>
#include <QString>
#include <QStringList>

namespace presetTimes {

// Stores [start, end] of every preset ([description, start, end]) under `expId`.
void remember(const QString& expId, const QList<QStringList>& presets);

// `presets` with the remembered start and end put back, position by position; positions
// without a remembered time, and remembered times that are not duration texts, stay as given.
QList<QStringList> restore(const QString& expId, QList<QStringList> presets);

}  // namespace presetTimes
