#pragma once

#include <QString>
#include <QStringList>

namespace Values {
// Data type names, indexed by an experiment's data type code.
inline const QStringList dataTypes = {
    QStringLiteral("PPG"),   QStringLiteral("ECG"),     QStringLiteral("EEG"),
    QStringLiteral("EMG"),   QStringLiteral("GSR"),     QStringLiteral("RSP"),
    QStringLiteral("SKT"),   QStringLiteral("EOG"),     QStringLiteral("Pupil"),
    QStringLiteral("Gesture"), QStringLiteral("Multi-Modal"), QStringLiteral("etc"),
    QString()};
}  // namespace Values
