#pragma once
// Event codes of raw rows: the manual event in effect, or the first timed preset whose
// interval holds the row's time; "0" means no event.

#include <QMap>
#include <QString>
#include <QStringList>

#include <optional>
#include <vector>

inline constexpr int kEventTypeNone = 0;
inline constexpr int kEventTypePresets = 1;
inline constexpr int kEventTypeManual = 2;

// One preset read once: its code and whole-second interval (none when a time is unreadable,
// which then never matches).
struct ParsedPreset {
  int code = 0;
  std::optional<qint64> start;
  std::optional<qint64> end;
};

// Presets [name, start, end] → codes and intervals. A name repeated later takes the code of
// its first occurrence.
std::vector<ParsedPreset> parsePresets(const QList<QStringList>& presets);

// Code for a row at `time` seconds since the run started.
QString eventCodeFor(int eventType, int selectedRecordEvent,
                     const std::vector<ParsedPreset>& presets, double time);

// Rows per event code; only "0" to "5" are counted.
class EventCounts {
 public:
  EventCounts() { reset(); }
  void reset();
  void updateEventCount(const QString& code);
  int count(const QString& code) const { return counts_.value(code, 0); }
  const QMap<QString, int>& map() const { return counts_; }
  // [{"0":1450,"1":50,...}] as stored with a recording.
  QString toJsonText() const;

 private:
  QMap<QString, int> counts_;
};
