#include <gtest/gtest.h>

#include <stdexcept>

#include "viewModel/exp_info_viewmodel.h"

namespace {

QVariantMap label(const QString& code, const QString& explain) {
  return {{QStringLiteral("eventName"), code}, {QStringLiteral("explain"), explain}};
}
const EventPreset kZero(const QString& d) { return {d, "0시 0분 0초", "0시 0분 0초"}; }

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

TEST(ExpInfoViewModel, BadLabelsRaiseAfterTheSelection) {
  ExpInfoViewModel vm;
  EXPECT_THROW(vm.setSelectedExp("e", "t", {}), std::invalid_argument);
  EXPECT_EQ(vm.selectedExpId(), "e");
  EXPECT_THROW(vm.setSelectedExp("e", "t", {label("0", "a"), label("x", "b")}),
               std::invalid_argument);
  EXPECT_THROW(vm.setSelectedExp("e", "t", {label("0", "a"), label("5", "b")}),
               std::invalid_argument);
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
