/*
 * Tests the recording actions on a MeasureRig run. RunWithSetting sets the EDF-after-each-run
 * preference. It hooks EDF export to the rig's state with a callback that collects failure
 * messages, feeds a resting pulse for 3 s, stops, and restores the preference. The tests check
 * that the EDF file beside the raw CSV appears only when the setting was on. They also check that
 * makeReportBeside writes a PDF beside an existing recording and returns a reason for a missing
 * one.
 */
#include <gtest/gtest.h>

#include <QFile>

#include "service/export_settings.h"
#include "support/measure_rig.h"
#include "view/recording_actions.h"

using testsupport::MeasureRig;

namespace {

// Runs 3 s and stops, with "EDF+ 파일도 저장" as given; restores the setting after.
struct RunWithSetting {
  MeasureRig rig;
  QStringList failures;
  explicit RunWithSetting(bool edf) {
    const bool saved = exportSettings::edfAfterEachRun();
    exportSettings::setEdfAfterEachRun(edf);
    exportEdfAfterEachRun(rig.state.get(), [this](const QString& why) { failures << why; });
    rig.start();
    rig.feed(50, testsupport::restingPulse());
    rig.advance(3.0);
    rig.stop();
    // Restored only after the stop, so the hook has already acted on the value given.
    exportSettings::setEdfAfterEachRun(saved);
  }
  QString edf() const { return QString(rig.state->rawFilePath()).replace(".csv", ".edf"); }
};

TEST(RecordingActions, EdfIsWrittenAfterTheStopOnlyWhenTheSettingIsOn) {
  RunWithSetting on(true);
  EXPECT_TRUE(QFile::exists(on.edf()));
  EXPECT_TRUE(on.failures.isEmpty()) << on.failures.join('\n').toStdString();
  RunWithSetting off(false);
  EXPECT_FALSE(QFile::exists(off.edf()));
}

TEST(RecordingActions, ReportGoesBesideTheRecordingOrSaysWhyNot) {
  RunWithSetting run(false);
  QString pdf;
  EXPECT_EQ(makeReportBeside(run.rig.state->rawFilePath(), &pdf), QString());
  EXPECT_EQ(pdf, QString(run.rig.state->rawFilePath()).replace(".csv", ".pdf"));
  EXPECT_TRUE(QFile::exists(pdf));

  // This file is never created in the rig's folder, so the call must refuse it and leave no PDF
  // behind.
  const QString gone = run.rig.folder.filePath("Senvix_raw_20000101_000000.csv");
  QString none;
  EXPECT_TRUE(makeReportBeside(gone, &none).contains("does not exist"));
  EXPECT_FALSE(QFile::exists(QString(gone).replace(".csv", ".pdf")));
}

}  // namespace
