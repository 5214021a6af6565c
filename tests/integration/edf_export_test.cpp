/*
 * Exports recordings to EDF+ through the `export edf` command and reads the result back with
 * edflib, comparing header fields, channel labels, units and sample counts, annotations and
 * samples with the run's CSV files. ExportedRun drives a MeasureRig run, adds a link-loss gap to
 * its sidecar after stopping, then runs the export; EdfFile opens the output read-only and closes
 * it in its destructor. Other tests feed readRecording and annotationsOf a handwritten raw file,
 * and check that eventAnnotationText keeps annotation text within 40 bytes at whole characters.
 */
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <edflib.h>

#include <cmath>

#include "export/edf_export.h"
#include "measurement/run_sidecar.h"
#include "support/measure_rig.h"
#include "support/test_support.h"
#include "viewModel/exp_info_viewmodel.h"
#include "viewModel/exp_participant_info_viewmodel.h"

using testsupport::MeasureRig;
using testsupport::readFile;
using testsupport::runSenvix;

namespace {

// Long enough in UTF-8 to be cut when it becomes an annotation.
const QString kLongName = QStringLiteral("휴식 후 과제 수행 단계의 집중력 측정 구간");

// 10 s with presets at 2-3 s and 6-8 s, the filter off from 4 s to 7 s, and a link-loss gap
// of 3 s after the row at 5 s (as the run state records it in the sidecar).
struct ExportedRun {
  MeasureRig rig;
  QString raw, edf;
  // Participant and event presets are set before start so the run records them. The gap is added
  // after stop and written back to the sidecar, so the export sees it only through that file.
  ExportedRun(const QStringList& exportOptions = {}) {
    rig.registry.find<ParticipantInfoViewModel>()->setPInfo(QStringLiteral("P 7"), 0, 30);
    rig.exp->eventTypeSetter(kEventTypePresets);
    rig.exp->setEventPresets(
        {{"rest", "0시 0분 2초", "0시 0분 3초"}, {kLongName, "0시 0분 6초", "0시 0분 8초"}});
    rig.start();
    rig.feed(50, testsupport::restingPulse());
    rig.advance(4.5);
    rig.state->pressFilterButton();
    rig.advance(3.0);
    rig.state->pressFilterButton();
    rig.advance(3.0);
    rig.stop();
    raw = rig.state->rawFilePath();
    QString error;
    auto sidecar = recording::RunSidecar::fromJson(readFile(rig.state->sidecarFilePath()), &error);
    EXPECT_TRUE(sidecar) << error.toStdString();
    // A 3 s gap after 5.0 s, expected back as the annotation "gap 3.00 s" at 5.0.
    sidecar->gaps.push_back({5.0, 3.0});
    EXPECT_TRUE(recording::writeSidecar(rig.state->sidecarFilePath(), *sidecar, &error));
    edf = rig.folder.filePath("run.edf");
    const auto r = runSenvix(QStringList{"export", "edf", raw, "--out", edf} + exportOptions);
    EXPECT_EQ(r.exitCode, 0) << r.err.toStdString();
    EXPECT_TRUE(r.out.contains("EDF+: " + edf)) << r.out.toStdString();
  }
};

struct EdfFile {
  // Zero-initialised; when opening fails, edflib leaves its error code in filetype, which the
  // EXPECT prints.
  edf_hdr_struct hdr{};
  explicit EdfFile(const QString& path) {
    EXPECT_EQ(edfopen_file_readonly(QFile::encodeName(path).constData(), &hdr,
                                    EDFLIB_READ_ALL_ANNOTATIONS),
              0)
        << hdr.filetype;
  }
  ~EdfFile() { edfclose_file(hdr.handle); }
  std::vector<double> physical(int signal) {
    std::vector<double> v(static_cast<std::size_t>(hdr.signalparam[signal].smp_in_file));
    edfread_physical_samples(hdr.handle, signal, static_cast<int>(v.size()), v.data());
    return v;
  }
  std::vector<int> digital(int signal) {
    // edflib keeps a read position per signal and physical() may already have moved it, so this
    // seeks back to sample 0.
    edfseek(hdr.handle, signal, 0, EDFSEEK_SET);
    std::vector<int> v(static_cast<std::size_t>(hdr.signalparam[signal].smp_in_file));
    edfread_digital_samples(hdr.handle, signal, static_cast<int>(v.size()), v.data());
    return v;
  }
  // Physical value of one digital unit, used as the tolerance when comparing samples, since a CSV
  // value can differ from the stored one by up to this after quantisation.
  double step(int signal) const {
    const auto& p = hdr.signalparam[signal];
    return (p.phys_max - p.phys_min) / (p.dig_max - p.dig_min);
  }
};

TEST(EdfExport, ARunReadsBackWithItsChannelsAnnotationsAndValues) {
  ExportedRun run;
  EdfFile f(run.edf);
  ASSERT_EQ(f.hdr.filetype, EDFLIB_FILETYPE_EDFPLUS);
  // Eleven sensor channels plus HR; 10 records of 1 s, each holding 50 samples per channel and one
  // HR value.
  ASSERT_EQ(f.hdr.edfsignals, 12);
  EXPECT_EQ(f.hdr.file_duration, 10 * EDFLIB_TIME_DIMENSION);
  EXPECT_EQ(f.hdr.datarecord_duration, EDFLIB_TIME_DIMENSION);
  EXPECT_EQ(f.hdr.startdate_year, 2024);
  EXPECT_EQ(f.hdr.startdate_month, 3);
  EXPECT_EQ(f.hdr.startdate_day, 5);
  EXPECT_EQ(f.hdr.starttime_hour * 3600 + f.hdr.starttime_minute * 60 + f.hdr.starttime_second,
            14 * 3600 + 25 * 60 + 1);
  // Stored as P_7 (EDF+ subfields have no blanks); the reader gives the blank back.
  EXPECT_STREQ(f.hdr.patientcode, "P 7");

  const char* labels[12] = {"PPG counts", "PPG cond", "ACC x", "ACC y", "ACC z", "Gyro x",
                            "Gyro y",     "Gyro z",   "Mag x", "Mag y", "Mag z", "HR"};
  const char* units[12] = {"counts", "a.u.",  "m/s^2", "m/s^2", "m/s^2", "deg/s",
                           "deg/s",  "deg/s", "uT",    "uT",    "uT",    "bpm"};
  for (int s = 0; s < 12; ++s) {
    EXPECT_EQ(QString(f.hdr.signalparam[s].label).trimmed(), labels[s]) << s;
    EXPECT_EQ(QString(f.hdr.signalparam[s].physdimension).trimmed(), units[s]) << s;
    EXPECT_EQ(f.hdr.signalparam[s].smp_in_datarecord, s == 11 ? 1 : 50) << s;
    // dig_min -32768 is also the level the conditioned channel holds while the filter is off.
    EXPECT_EQ(f.hdr.signalparam[s].dig_min, -32768) << s;
  }

  std::vector<edfexport::Annotation> read;
  for (long long i = 0; i < f.hdr.annotations_in_file; ++i) {
    edf_annotation_struct a{};
    ASSERT_EQ(edf_get_annotation(f.hdr.handle, static_cast<int>(i), &a), 0);
    read.push_back(
        {static_cast<double>(a.onset) / EDFLIB_TIME_DIMENSION,
         a.duration_l < 0 ? -1 : static_cast<double>(a.duration_l) / EDFLIB_TIME_DIMENSION,
         QString::fromUtf8(a.annotation)});
  }
  // The long Korean name is cut at a character boundary within 40 bytes, after its code.
  const QString cut = QString::fromUtf8(edfexport::eventAnnotationText("2", kLongName));
  EXPECT_LE(cut.toUtf8().size(), 40);
  EXPECT_TRUE(cut.startsWith("2 휴식 후")) << cut.toStdString();
  EXPECT_FALSE(cut.contains(QChar::ReplacementCharacter));
  // The preset durations are their spans plus one 0.02 s row: 3 - 2 + 0.02 = 1.02 and 8 - 6 + 0.02
  // = 2.02; the filter changes and the gap carry no duration.
  const std::vector<edfexport::Annotation> expected{
      {2.0, 1.02, "1 rest"}, {4.0, -1, "filter off"}, {5.0, -1, "gap 3.00 s"},
      {6.0, 2.02, cut},      {7.0, -1, "filter on"},
  };
  EXPECT_EQ(read, expected);

  // Values: every row of the CSV files within one digital step.
  const QStringList raw = MeasureRig::lines(run.raw);
  const QStringList counts = MeasureRig::lines(run.rig.state->countsFilePath());
  ASSERT_EQ(raw.size(), 2 + 500);
  std::vector<std::vector<double>> channel(12);
  for (int s = 0; s < 12; ++s) channel[s] = f.physical(s);
  const std::vector<int> condDigital = f.digital(1);
  ASSERT_EQ(channel[0].size(), 500u);
  for (int i = 0; i < 500; ++i) {
    const QStringList row = raw[i + 2].split(',');
    // Channel 0 is compared with the counts file; the conditioned channel and the nine motion
    // channels are compared with the raw file.
    EXPECT_NEAR(channel[0][i], counts[i + 2].section(',', 1).toDouble(), f.step(0)) << i;
    const double t = row[0].toDouble();
    if (t >= 4.0 && t < 7.0) {
      EXPECT_EQ(condDigital[i], -32768) << "filter off at row " << i;
    } else {
      EXPECT_NEAR(channel[1][i], row[1].toDouble(), f.step(1)) << i;
    }
    for (int k = 0; k < 9; ++k) {
      EXPECT_NEAR(channel[2 + k][i], row[2 + k].toDouble(), f.step(2 + k)) << i << ' ' << k;
    }
  }
  // HR has one row per second after two header lines, matching one sample per 1 s record.
  const QStringList hr = MeasureRig::lines(run.rig.state->hrFilePath());
  ASSERT_EQ(channel[11].size(), 10u);
  for (int s = 0; s < 10; ++s) {
    EXPECT_NEAR(channel[11][s], hr[2 + s].section(',', 1).toDouble(), f.step(11)) << s;
  }
}

TEST(EdfExport, AnonymizedPatientIsX) {
  ExportedRun run({"--anonymize"});
  // EDF+ writes an unknown subfield as "X"; the reader hands that back as empty.
  EXPECT_TRUE(readFile(run.edf).mid(8, 80).startsWith("X X X X "))
      << readFile(run.edf).mid(8, 80).toStdString();
  EdfFile f(run.edf);
  EXPECT_STREQ(f.hdr.patientcode, "");
}

TEST(EdfExport, MissingSecondsOfHeartRateRepeatAndNaNRowsAreNoData) {
  QTemporaryDir dir;
  const QString raw = dir.filePath("Senvix_raw_20240305_142501.csv");
  QByteArray text = "Record Time,20240305_142501  \n" + QByteArray(recording::kRawHeader) + "\n";
  // 120 rows at 0.02 s cover 2.4 s, and rows 60-69 carry NaN PPG, which is 1.2 s to 1.4 s.
  for (int i = 0; i < 120; ++i) {
    const QByteArray ppg = (i >= 60 && i < 70) ? "NaN" : QByteArray::number(0.5);
    text += QByteArray::number(i * 0.02, 'f', 2) + "," + ppg + ",1.000,2.000,9.800,0.000,0.000," +
            "0.000,30.000,10.000,40.000,0\n";
  }
  QFile f(raw);
  ASSERT_TRUE(f.open(QIODevice::WriteOnly));
  f.write(text);
  f.close();
  QFile hr(dir.filePath("HR_20240305_142501.csv"));
  ASSERT_TRUE(hr.open(QIODevice::WriteOnly));
  // The HR file holds only second 0, so seconds 1 and 2 repeat it: onset 1.0, duration 2.0. The
  // 2.4 s of rows fill three 1 s records, padded from 2.4 to 3.0.
  hr.write("Record Time,20240305_142501  \nTime (s),HR (BPM)\n-0,70.00\n");
  hr.close();

  QString error;
  QStringList notes;
  const auto rec = recording::readRecording(raw, &error, &notes);
  ASSERT_TRUE(rec) << error.toStdString();
  // With neither a sidecar nor a counts file beside the raw file, reading still succeeds and says
  // so in notes.
  EXPECT_TRUE(notes.join('\n').contains("no sidecar")) << notes.join('\n').toStdString();
  EXPECT_TRUE(notes.join('\n').contains("no counts file")) << notes.join('\n').toStdString();
  const std::vector<edfexport::Annotation> expected{
      {1.2, 0.2, "no data"},  // rows 60-69
      {1.0, 2.0, "HR repeated"},
      {2.4, 0.6, "no data"},  // padding of the last record
  };
  auto got = edfexport::annotationsOf(*rec);
  // Both lists are sorted by onset so the comparison does not depend on the order annotationsOf
  // returns.
  std::sort(got.begin(), got.end(),
            [](const auto& a, const auto& b) { return a.onsetS < b.onsetS; });
  std::vector<edfexport::Annotation> want = expected;
  std::sort(want.begin(), want.end(),
            [](const auto& a, const auto& b) { return a.onsetS < b.onsetS; });
  EXPECT_EQ(got, want);
}

TEST(EdfExport, AnnotationTextKeepsTheCodeAndWholeCharacters) {
  // An empty description leaves just the code; otherwise code, a space and the description are
  // capped at 40 bytes, so "12 " leaves room for 37 letters, and a character that would not fit
  // whole is dropped.
  struct Case {
    QString code, description;
    QByteArray expected;
  } cases[] = {
      {"3", "", "3"},
      {"3", "rest", "3 rest"},
      {"12", QString(50, 'a'), "12 " + QByteArray(37, 'a')},
      // 3-byte characters: 12 fit in the 38 bytes after "1 ".
      {"1", QString(20, QChar(0xD55C)), "1 " + QString(12, QChar(0xD55C)).toUtf8()},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(edfexport::eventAnnotationText(c.code, c.description), c.expected)
        << c.code.toStdString();
  }
}

}  // namespace
