#pragma once
// The three CSV files of a run (raw samples with event codes, heart rate, HRV): folder,
// names, first lines and row formats. Rows are appended as UTF-8 with a single line feed.

#include <QByteArray>
#include <QDateTime>
#include <QFile>
#include <QString>

#include <array>
#include <memory>
#include <span>
#include <vector>

#include "measurement/resampling.h"

namespace recording {

inline constexpr char kFolderName[] = "Senvix Files";
inline const QString kNoProfileMessage =
    QStringLiteral("USERPROFILE 환경 변수를 찾을 수 없습니다.");
inline constexpr char kRawHeader[] =
    "Time (seconds),PPG (dB),ACC x (meters/second^2),ACC y (meters/second^2),"
    "ACC z (meters/second^2),Gyro x (degrees/second),Gyro y (degrees/second),"
    "Gyro z (degrees/second),Mag x (microteslas),Mag y (microteslas),Mag z (microteslas), event";
inline constexpr char kHrHeader[] = "Time (s),HR (BPM)";
inline constexpr char kHrvHeader[] =
    "Time (s),AVNN (ms),SDNN (ms),RMSSD (ms),SDSD (ms),CVNN (ratio),VLF Power (ms^2),"
    "LF Power (ms^2),HF Power (ms^2),Total Power (ms^2),LF/HF (ratio),log(LF/HF) (ln),"
    "HF/LF (ratio),(LF+HF)/TP (ratio),LF/TP (ratio),HF/TP (ratio),nLF (%),nHF (%),"
    "HFnu-LFnu (norm.),SBI (ratio),VLF/LF (ratio),VLF/HF (ratio),Power Symmetry Index (ratio),"
    "CAB (ln ratio),RAI (ratio),AMI (ms^2),NPI (ratio),PR (ratio)";
// The sensor's own PPG of every raw row, whatever the filter state.
inline constexpr char kCountsHeader[] = "Time (seconds),PPG (counts)";

// The recording folder of this platform: USERPROFILE\Documents\Senvix Files on Windows,
// $HOME/Documents/Senvix Files elsewhere. Empty with `error` set when neither is known.
QString defaultFolder(QString* error);

QString timeStamp(const QDateTime& t);  // yyyyMMdd_HHmmss
QByteArray recordTimeLine(const QDateTime& opened);

QByteArray rawRow(double t, double ppg, const Triple& acc, const Triple& gyro, const Triple& mag,
                  const QString& code);
QByteArray hrRow(double rowTime, const QString& heartRateText);
QByteArray hrvRow(double rowTime, std::span<const double> values);
QByteArray countsRow(double t, double counts);

// The counts file and the sidecar take the raw file's full base name (its stamp and any
// suffix): Senvix_raw_X.csv -> Senvix_counts_X.csv, Senvix_raw_X.json.
QString countsFileName(const QString& rawName);
QString sidecarFileName(const QString& rawName);

// One file of a run: its name without suffix and extension ("HR_20241024_065221") and its
// extension (".csv").
struct RunFileName {
  QString stem;
  QString extension;
};
// The suffix that makes every name of a run's file set free in `folder`: 1 (no suffix) when no
// plain name is in use, else the smallest n >= 2 for which no "<stem>_<n><extension>" of the set
// exists. Every file of a run takes the same suffix, so two runs started in the same second
// never share a file; a name is in use when ANY file of the set exists.
int freeRunSuffix(const QString& folder, const std::vector<RunFileName>& names);
QString runFileName(const RunFileName& name, int suffix);

// One append-only text file of a run. Failures are kept as text; writing to a file that
// could not be opened fails quietly after the first report.
class RecordingFile {
 public:
  bool open(const QString& folderPath, const QString& name);
  bool isOpen() const { return file_ && file_->isOpen(); }
  // Opened by the latest open() (it may be closed again since).
  bool wasOpened() const { return opened_; }
  // After a failed write nothing more is written, so the rows already in the file stay whole.
  bool write(const QByteArray& bytes);
  bool flush();
  // Also checks that the file is still where it was made: a file that vanished during the run
  // (its folder deleted) is a failure, not a recording.
  void close();
  const QString& name() const { return name_; }
  const QString& path() const { return path_; }
  const QString& error() const { return error_; }

 private:
  bool fail(const QString& what);
  bool failed_ = false;

  QString name_;
  QString path_;
  QString error_;
  bool opened_ = false;
  std::unique_ptr<QFile> file_;
};

// File size in megabytes; 0 with the diagnostic line when it cannot be read.
double checkFileSize(const QString& path);

}  // namespace recording
