/*
 * Saves and reloads the start and end times of an experiment's presets in QSettings, one list per
 * experiment id. Entries are matched by position.
 */
#include "service/preset_times.h"

#include <QSettings>
#include <QUrl>

#include "utils.h"

namespace {

// The id comes from the server: encoded, it can never name another settings group.
QString keyFor(const QString& expId) {
  return QStringLiteral("presetTimes/") + QString::fromLatin1(QUrl::toPercentEncoding(expId));
}

bool isDurationText(const QString& text) {
  return durationSeconds(text).has_value();
}

}  // namespace

namespace presetTimes {

void remember(const QString& expId, const QList<QStringList>& presets) {
  if (expId.isEmpty()) return;
  QVariantList times;
  // Rows shorter than three items store an empty text for the missing times.
  for (const QStringList& p : presets) times.append(QStringList{p.value(1), p.value(2)});
  QSettings().setValue(keyFor(expId), times);
}

QList<QStringList> restore(const QString& expId, QList<QStringList> presets) {
  if (expId.isEmpty()) return presets;
  const QVariantList times = QSettings().value(keyFor(expId)).toList();
  for (int i = 0; i < presets.size() && i < times.size(); ++i) {
    const QStringList t = times[i].toStringList();
    // A malformed stored pair is skipped, and that preset keeps its given times.
    if (t.size() != 2 || !isDurationText(t[0]) || !isDurationText(t[1])) continue;
    while (presets[i].size() < 3) presets[i].append(QString());
    presets[i][1] = t[0];
    presets[i][2] = t[1];
  }
  return presets;
}

}  // namespace presetTimes
