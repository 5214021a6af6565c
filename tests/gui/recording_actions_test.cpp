#include <gtest/gtest.h>

#include <QDesktopServices>
#include <QFile>
#include <QUrl>

#include "service/export_settings.h"
#include "support/measure_rig.h"
#include "ui_helpers.h"
#include "view/navigator.h"
#include "view/recording_actions.h"
#include "view/run_recording.h"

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

  const QString gone = run.rig.folder.filePath("Senvix_raw_20000101_000000.csv");
  QString none;
  EXPECT_TRUE(makeReportBeside(gone, &none).contains("does not exist"));
  EXPECT_FALSE(QFile::exists(QString(gone).replace(".csv", ".pdf")));
}

// Stands in for the system viewer: remembers what it was asked to open.
class Opener : public QObject {
  Q_OBJECT
 public:
  QList<QUrl> opened;
 public slots:
  void open(const QUrl& url) { opened << url; }
};

TEST(RecordingActions, ReportButtonOfTheAfterStopDialogWritesAndOpensThePdf) {
  RunWithSetting run(false);
  Navigator nav(run.rig.scheduler, run.rig.registry);
  nav.resize(400, 800);
  nav.show();
  Opener opener;
  QDesktopServices::setUrlHandler(QStringLiteral("file"), &opener, "open");

  QWidget* dialog =
      runFilesDialog(nav, *run.rig.state, {reportButton(nav, run.rig.state->rawFilePath())});
  ASSERT_NE(dialog, nullptr);
  nav.showDialog(dialog);
  uitest::settle();
  uitest::click(uitest::findButton(dialog, QStringLiteral("보고서 만들기")));
  const QString pdf = QString(run.rig.state->rawFilePath()).replace(".csv", ".pdf");
  EXPECT_TRUE(QFile::exists(pdf));
  EXPECT_EQ(opener.opened, QList<QUrl>{QUrl::fromLocalFile(pdf)});

  // A recording that is gone: the reason in a notice, nothing opened.
  AppButton* broken = reportButton(nav, run.rig.folder.filePath("Senvix_raw_x.csv"));
  broken->setParent(&nav);
  broken->show();
  uitest::click(broken);
  EXPECT_EQ(nav.currentNoticeTitle(), QStringLiteral("보고서 만들기 실패"));
  EXPECT_TRUE(nav.currentNoticeText().contains("does not exist"));
  EXPECT_EQ(opener.opened.size(), 1);
  QDesktopServices::unsetUrlHandler(QStringLiteral("file"));
  delete broken;
}

}  // namespace

#include "recording_actions_test.moc"
