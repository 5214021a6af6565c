/*
 * Checks two small view models: ParticipantInfoViewModel, which stores a participant id, gender
 * and age and signals changes, and SettingDeviceViewModel, which keeps a light level, logs each
 * slider choice through the diag sink, and turns a level into a PPG brightness command for the
 * device.
 */
#include <gtest/gtest.h>

#include <QSignalSpy>

#include "core/diag.h"
#include "viewModel/exp_participant_info_viewmodel.h"
#include "viewModel/setting_device_screen_viewmodel.h"

namespace {

TEST(ParticipantInfoViewModel, StartsEmptyAndSetsAllThree) {
  ParticipantInfoViewModel vm;
  EXPECT_EQ(vm.participantId(), "");
  EXPECT_EQ(vm.gender(), 0);
  EXPECT_EQ(vm.age(), 0);
  QSignalSpy id(&vm, &ParticipantInfoViewModel::participantIdChanged);
  QSignalSpy age(&vm, &ParticipantInfoViewModel::ageChanged);
  vm.setPInfo("  ", 1, 34);  // blanks are a valid name
  EXPECT_EQ(vm.participantId(), "  ");
  EXPECT_EQ(vm.gender(), 1);
  EXPECT_EQ(vm.age(), 34);
  vm.setPInfo("  ", 1, 0);
  // The id signal fired once because the second call repeated the same id, and the age signal
  // fired twice for 34 and then 0.
  EXPECT_EQ(id.count(), 1);
  EXPECT_EQ(age.count(), 2);
}

TEST(SettingDeviceViewModel, StartsAtMaximumAndLogsEachChoice) {
  QStringList lines;
  // The sink captures diag lines into the local list and is cleared at 609 so no later log line
  // reaches it after the test ends.
  setDiagSink([&](const QString& l) { lines << l; });
  SettingDeviceViewModel vm;
  EXPECT_EQ(vm.lightLevel(), 2.0);
  vm.setSlider(1.0);
  vm.setSlider(0.5);
  setDiagSink({});
  EXPECT_EQ(vm.lightLevel(), 0.5);
  // Each choice is logged with one decimal.
  EXPECT_EQ(lines, (QStringList{"light set: 1.0", "light set: 0.5"}));
  EXPECT_EQ(SettingDeviceViewModel::brightnessCommand(0.0), "\nset PPG_BRIGHTNESS 64\n");
  EXPECT_EQ(SettingDeviceViewModel::brightnessCommand(1.0), "\nset PPG_BRIGHTNESS 128\n");
  EXPECT_EQ(SettingDeviceViewModel::brightnessCommand(2.0), "\nset PPG_BRIGHTNESS 255\n");
  // The levels 0, 1 and 2 map to 64, 128 and 255, and any other level, such as 0.5, gets 255.
  EXPECT_EQ(SettingDeviceViewModel::brightnessCommand(0.5), "\nset PPG_BRIGHTNESS 255\n");
}

}  // namespace
