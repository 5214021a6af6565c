/*
 * Turns the experiment's preset rows into event codes and whole-second intervals, picks the code
 * of a raw row from the manual selection or the first matching preset, and counts rows per code
 * for storage as compact JSON text.
 */
#include "measurement/event_codes.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include "utils.h"

std::vector<ParsedPreset> parsePresets(const QList<QStringList>& presets) {
  std::vector<ParsedPreset> out;
  out.reserve(presets.size());
  for (const QStringList& p : presets) {
    const QString name = p.value(0);
    int first = 0;
    while (presets[first].value(0) != name) ++first;
    out.push_back({first + 1, durationSeconds(p.value(1)), durationSeconds(p.value(2))});
  }
  return out;
}

QString eventCodeFor(int eventType, int selectedRecordEvent,
                     const std::vector<ParsedPreset>& presets, double time) {
  if (eventType == kEventTypeManual) return QString::number(selectedRecordEvent);
  if (eventType == kEventTypePresets) {
    for (const ParsedPreset& p : presets) {
      // A preset whose start or end could not be read never matches.
      if (!p.start || !p.end) continue;
      // Both ends are inclusive, so a row exactly at a preset boundary takes that preset's code.
      if (static_cast<double>(*p.start) <= time && time <= static_cast<double>(*p.end)) {
        return QString::number(p.code);
      }
    }
  }
  return QStringLiteral("0");
}

void EventCounts::reset() {
  counts_.clear();
  // Seeds "0" to "5" with zero; updateEventCount only raises keys that exist, so any other code is
  // ignored.
  for (int i = 0; i <= 5; ++i) counts_.insert(QString::number(i), 0);
}

void EventCounts::updateEventCount(const QString& code) {
  auto it = counts_.find(code);
  if (it != counts_.end()) ++*it;
}

QString EventCounts::toJsonText() const {
  QJsonObject o;
  for (auto it = counts_.cbegin(); it != counts_.cend(); ++it) o.insert(it.key(), it.value());
  // The object is wrapped in a one-element array, giving the [{...}] form.
  return QString::fromUtf8(QJsonDocument(QJsonArray{o}).toJson(QJsonDocument::Compact));
}
