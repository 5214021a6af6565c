/*
 * Checks event_codes.h: eventCodeFor picks the event code of a recorded row from the event type,
 * the selected event, the parsed presets and the elapsed seconds, and EventCounts tallies rows per
 * code and writes the counts as JSON. Preset names get codes in order of first appearance,
 * starting at 1, and "0" means that no event applies.
 */
#include <gtest/gtest.h>

#include "measurement/event_codes.h"

namespace {

QString codeAt(const QList<QStringList>& presets, double t) {
  // Uses the preset event type with selected event 0, so only the presets decide the code.
  return eventCodeFor(kEventTypePresets, 0, parsePresets(presets), t);
}

TEST(EventCodes, PresetIntervalsIncludeBothEnds) {
  const QList<QStringList> presets{{"A", "0시 0분 10초", "0시 0분 20초"}};
  // 9.98 and 20.02 lie just outside the [10, 20] interval.
  EXPECT_EQ(codeAt(presets, 9.98), "0");
  EXPECT_EQ(codeAt(presets, 10.0), "1");
  EXPECT_EQ(codeAt(presets, 20.0), "1");
  EXPECT_EQ(codeAt(presets, 20.02), "0");
}

TEST(EventCodes, FirstMatchingPresetWinsAndRepeatedNamesShareTheFirstCode) {
  const QList<QStringList> presets{{"A", "0시 0분 0초", "0시 0분 5초"},
                                   {"B", "0시 0분 3초", "0시 1분 0초"},
                                   {"A", "0시 1분 10초", "1시 0분 0초"},
                                   {"C", "0시 0분 50초", "0시 0분 40초"},  // ends before start
                                   {"D", "열 초", "0시 0분 1초"}};         // unreadable
  EXPECT_EQ(codeAt(presets, 4), "1");  // overlap: the earlier preset
  // At 30 seconds only B, which runs from 3 to 60, matches, and B holds code 2 because it is the
  // second distinct name.
  EXPECT_EQ(codeAt(presets, 30), "2");
  EXPECT_EQ(codeAt(presets, 65), "0");
  EXPECT_EQ(codeAt(presets, 3600), "1");  // the second "A" carries the first one's code
  // C ends before it starts, so at 45 seconds only B applies.
  EXPECT_EQ(codeAt(presets, 45), "2");    // "C" never matches
}

TEST(EventCodes, ManualUsesTheSelectedEventAndOtherTypesNone) {
  EXPECT_EQ(eventCodeFor(kEventTypeManual, 2, {}, 1.0), "2");
  EXPECT_EQ(eventCodeFor(kEventTypeManual, 7, {}, 1.0), "7");
  EXPECT_EQ(eventCodeFor(kEventTypeNone, 2, {}, 1.0), "0");
  // Type 5 is neither preset nor manual, so it gives "0" even though a preset covers 1 second.
  EXPECT_EQ(eventCodeFor(5, 2, parsePresets({{"A", "0시 0분 0초", "0시 0분 9초"}}), 1.0), "0");
}

TEST(EventCounts, CountsRowsForCodesZeroToFiveOnly) {
  EventCounts c;
  // "7", "-1" and the empty code are ignored rather than counted.
  for (const char* code : {"0", "0", "1", "5", "7", "-1", ""}) c.updateEventCount(code);
  EXPECT_EQ(c.count("0"), 2);
  EXPECT_EQ(c.count("1"), 1);
  EXPECT_EQ(c.count("5"), 1);
  EXPECT_EQ(c.map().size(), 6);
  // Every code from 0 to 5 is written, even at zero, inside a one-element JSON array.
  EXPECT_EQ(c.toJsonText(), R"([{"0":2,"1":1,"2":0,"3":0,"4":0,"5":1}])");
  c.reset();
  EXPECT_EQ(c.toJsonText(), R"([{"0":0,"1":0,"2":0,"3":0,"4":0,"5":0}])");
}

}  // namespace
