#include <gtest/gtest.h>

#include <QSettings>
#include <QTemporaryDir>

#include <stdexcept>

#include "viewModel/exp_info_viewmodel.h"

namespace {

QVariantMap label(const QString& code, const QString& explain) {
  return {{QStringLiteral("eventName"), code}, {QStringLiteral("explain"), explain}};
}
const EventPreset kZero(const QString& d) {
  return {d, "0시 0분 0초", "0시 0분 0초"};
}

TEST(ExpInfoViewModel, LabelsBecomePresetsAndNames) {
  ExpInfoViewModel vm;
  vm.eventTypeSetter(2);
  vm.setSelectedExp("e1", "T", {label("0", "이벤트 없음"), label("2", "B"), label("1", "A")});
  EXPECT_EQ(vm.selectedExpId(), "e1");
  EXPECT_EQ(vm.eventPresets(), (QList<EventPreset>{kZero("A"), kZero("B")}));
  EXPECT_EQ(vm.eventNames(), (QStringList{"이벤트 없음", "A", "B"}));
  EXPECT_EQ(vm.eventType(), 2);  // untouched

  vm.setSelectedExp("e2", "U", {label("0", "only")});
  EXPECT_TRUE(vm.eventPresets().isEmpty());
  EXPECT_EQ(vm.eventNames(), QStringList{"only"});

  // A repeated code replaces the description and keeps the first place.
  vm.setSelectedExp("e3", "V", {label("0", "x"), label("1", "a"), label("1", "b")});
  EXPECT_EQ(vm.eventNames(), (QStringList{"x", "b"}));
}

// Experiments created by this program carry no labels: they load as "no event" only.
TEST(ExpInfoViewModel, NoLabelsGiveTheNoEventEntry) {
  ExpInfoViewModel vm;
  vm.setSelectedExp("e", "t", {});
  EXPECT_EQ(vm.selectedExpId(), "e");
  EXPECT_TRUE(vm.eventPresets().isEmpty());
  EXPECT_EQ(vm.eventNames(), QStringList{"이벤트 없음"});
}

// A bad label refuses the whole experiment: nothing of the previous selection changes.
TEST(ExpInfoViewModel, BadLabelsChangeNothing) {
  const struct {
    const char* name;
    QList<QVariantMap> labels;
    const char* reason;
  } cases[] = {
      {"letters", {label("0", "a"), label("x", "b")}, "정수가 아닙니다"},
      {"negative", {label("0", "a"), label("-1", "b")}, "정수가 아닙니다"},
      {"fraction", {label("0", "a"), label("1.0", "b")}, "정수가 아닙니다"},
      {"too big for int", {label("0", "a"), label("99999999999", "b")}, "정수가 아닙니다"},
      {"gap", {label("0", "a"), label("5", "b")}, "범위를 벗어납니다"},
      {"no zero", {label("1", "a"), label("2", "b")}, "범위를 벗어납니다"},
  };
  for (const auto& c : cases) {
    ExpInfoViewModel vm;
    vm.setSelectedExp("old", "Old", {label("0", "없음"), label("1", "A")});
    try {
      vm.setSelectedExp("new", "New", c.labels);
      ADD_FAILURE() << c.name << ": accepted";
    } catch (const std::invalid_argument& e) {
      EXPECT_TRUE(QString::fromUtf8(e.what()).contains(QString::fromUtf8(c.reason)))
          << c.name << ": " << e.what();
    }
    EXPECT_EQ(vm.selectedExpId(), "old") << c.name;
    EXPECT_EQ(vm.selectedExpTitle(), "Old") << c.name;
    EXPECT_EQ(vm.eventPresets(), QList<EventPreset>{kZero("A")}) << c.name;
    EXPECT_EQ(vm.eventNames(), (QStringList{"없음", "A"})) << c.name;
  }
}

TEST(ExpInfoViewModel, ResetsAndDefaultPresets) {
  ExpInfoViewModel vm;
  vm.setSelectedExp("e", "t", {label("0", "a"), label("1", "b"), label("2", "c")});
  vm.eventTypeSetter(1);
  vm.resetEventList();
  EXPECT_EQ(vm.eventType(), 0);
  EXPECT_EQ(vm.eventNames(), (QStringList{"이벤트 없음", "이벤트 설명을 입력하세요."}));
  vm.addEventPreset();
  vm.addEventPreset();
  EXPECT_EQ(vm.eventPresets(), (QList<EventPreset>(3, kZero("이벤트 설명을 입력하세요"))));
  EXPECT_EQ(vm.selectedExpId(), "e");  // selection survives resets
}

}  // namespace

namespace {

// Preset times are kept per experiment id on this computer and come back when the experiment
// is loaded again; anything unreadable is left as the server gave it.
TEST(ExpInfoViewModel, PresetTimesAreRememberedPerExperiment) {
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  QSettings::setDefaultFormat(QSettings::IniFormat);
  QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, dir.path());
  const QList<QVariantMap> labels{label("0", "없음"), label("1", "A"), label("2", "B")};

  ExpInfoViewModel vm;
  vm.setSelectedExp("7", "T", labels);
  vm.setEventPresets({{"A", "0시 0분 3초", "0시 0분 5초"}, {"B", "0시 1분 0초", "0시 0분 9초"}});
  vm.rememberPresetTimes();

  ExpInfoViewModel other;
  other.setSelectedExp("8", "U", labels);
  other.restorePresetTimes();  // nothing kept for this id
  EXPECT_EQ(other.eventPresets(), (QList<EventPreset>{kZero("A"), kZero("B")}));

  other.setSelectedExp("7", "T", labels);
  other.restorePresetTimes();
  EXPECT_EQ(other.eventPresets(), (QList<EventPreset>{{"A", "0시 0분 3초", "0시 0분 5초"},
                                                      {"B", "0시 1분 0초", "0시 0분 9초"}}));

  // A damaged entry is skipped; an id with a slash stays its own key.
  QSettings().setValue("presetTimes/7", QVariantList{QStringList{"x", "0시 0분 1초"}});
  other.setSelectedExp("7", "T", labels);
  other.restorePresetTimes();
  EXPECT_EQ(other.eventPresets(), (QList<EventPreset>{kZero("A"), kZero("B")}));
  other.setSelectedExp("a/b", "V", labels);
  other.rememberPresetTimes();
  EXPECT_FALSE(QSettings().contains("presetTimes/a/b"));
}

}  // namespace
