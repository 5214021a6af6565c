#pragma once
// The state of a measurement run, without widgets: collaborators, PPG conditioning, the lists
// between the periodic loops, chart data, analysis results, the open recording files and
// the event bookkeeping. The measurement screen binds to its properties and signals.
//
// A run is one start sequence, six periodic loops and one stop sequence, all on the given
// Scheduler, so the same code runs against the real clock and the virtual one.

#include <QCoro/QCoroTask>
#include <QDateTime>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QVariantMap>

#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <vector>

#include "core/scheduler.h"
#include "measurement/chart_data.h"
#include "measurement/event_codes.h"
#include "measurement/recording_files.h"
#include "measurement/resampling.h"
#include "measurement/run_link.h"
#include "measurement/run_sidecar.h"

class BleController;
class ControllerRegistry;
class DataListViewModel;
class ExpInfoViewModel;
class MovingAverageFilter;
class ParticipantInfoViewModel;
class RealTimeHRVCalculator;
class SettingDeviceViewModel;
class UserViewModel;
class WeightedMovingAverageFilter;
struct HRVResult;

class MeasureScreenState : public QObject {
  Q_OBJECT
  // Run flags.
  Q_PROPERTY(bool isRunActive READ isRunActive NOTIFY isRunActiveChanged)
  Q_PROPERTY(bool isInfoComplete READ isInfoComplete NOTIFY isInfoCompleteChanged)
  Q_PROPERTY(bool isHrReady READ isHrReady NOTIFY isHrReadyChanged)
  Q_PROPERTY(bool isSignalPresent READ isSignalPresent NOTIFY isSignalPresentChanged)
  Q_PROPERTY(bool isMoving READ isMoving NOTIFY isMovingChanged)
  Q_PROPERTY(bool isFilterOn READ isFilterOn WRITE setIsFilterOn NOTIFY isFilterOnChanged)
  Q_PROPERTY(bool isAccChartVisible READ isAccChartVisible NOTIFY imuSelectionChanged)
  Q_PROPERTY(bool isGyroChartVisible READ isGyroChartVisible NOTIFY imuSelectionChanged)
  Q_PROPERTY(bool isMagChartVisible READ isMagChartVisible NOTIFY imuSelectionChanged)
  // A start or stop sequence is waiting between its commands.
  Q_PROPERTY(bool isSequenceRunning READ isSequenceRunning NOTIFY isSequenceRunningChanged)
  // The start/stop control takes presses: not during a sequence, nor in a run's first second.
  Q_PROPERTY(bool isControlEnabled READ isControlEnabled NOTIFY isControlEnabledChanged)
  // Chart data (always 100, 10 and 100 points).
  Q_PROPERTY(QList<ChartData> ppgChartData READ ppgChartData NOTIFY ppgChartDataChanged)
  Q_PROPERTY(QList<ChartData> hrChartData READ hrChartData NOTIFY hrChartDataChanged)
  Q_PROPERTY(QList<ChartAxisData> imuChartData READ imuChartData NOTIFY imuChartDataChanged)
  Q_PROPERTY(double chartClock READ chartClock NOTIFY ppgChartDataChanged)
  Q_PROPERTY(int pointsSinceUpdate READ pointsSinceUpdate NOTIFY ppgChartDataChanged)
  // Analysis.
  Q_PROPERTY(double heartRate READ heartRate NOTIFY heartRateChanged)
  Q_PROPERTY(double motionLevel READ motionLevel NOTIFY motionLevelChanged)
  Q_PROPERTY(int stableTicks READ stableTicks NOTIFY stableTicksChanged)
  Q_PROPERTY(QList<double> latestHrv READ latestHrvList NOTIFY latestHrvChanged)
  // Conditioning windows.
  Q_PROPERTY(int maWindow READ maWindow NOTIFY filterWindowsChanged)
  Q_PROPERTY(int wmaWindow READ wmaWindow NOTIFY filterWindowsChanged)
  Q_PROPERTY(int finalMaWindow READ finalMaWindow NOTIFY filterWindowsChanged)
  // Recording.
  Q_PROPERTY(double rawTime READ rawTime NOTIFY rawRowsWritten)
  Q_PROPERTY(int rawRowCount READ rawRowCount NOTIFY rawRowsWritten)
  Q_PROPERTY(QString rawFileName READ rawFileName NOTIFY filesChanged)
  Q_PROPERTY(QString rawFilePath READ rawFilePath NOTIFY filesChanged)
  Q_PROPERTY(QString hrFileName READ hrFileName NOTIFY filesChanged)
  Q_PROPERTY(QString hrFilePath READ hrFilePath NOTIFY filesChanged)
  Q_PROPERTY(QString hrvFileName READ hrvFileName NOTIFY filesChanged)
  Q_PROPERTY(QString hrvFilePath READ hrvFilePath NOTIFY filesChanged)
  Q_PROPERTY(QString recordDirPath READ recordDirPath NOTIFY filesChanged)
  Q_PROPERTY(QString filePrefix READ filePrefix CONSTANT)
  // The last recording failure of this run (folder, open, write); empty when all is well.
  Q_PROPERTY(QString recordingError READ recordingError NOTIFY recordingErrorChanged)
  // The sensor link dropped during the run and is being tried again.
  Q_PROPERTY(bool isLinkLost READ isLinkLost NOTIFY isLinkLostChanged)
  // Events.
  Q_PROPERTY(int selectedRecordEvent READ selectedRecordEvent WRITE _eventSetter NOTIFY
                 selectedRecordEventChanged)
  Q_PROPERTY(QVariantMap eventCounts READ eventCountsMap NOTIFY rawRowsWritten)
  // Display.
  Q_PROPERTY(QStringList imuButtonLabels READ imuButtonLabels CONSTANT)
  Q_PROPERTY(QStringList imuChartTitles READ imuChartTitles CONSTANT)
  Q_PROPERTY(QString imuChartTitle READ imuChartTitle NOTIFY imuChartTitleChanged)
  Q_PROPERTY(QString elapsedText READ elapsedText NOTIFY elapsedTextChanged)
  Q_PROPERTY(int batteryPercent READ batteryPercent NOTIFY batteryPercentChanged)
  // False until a battery level is known (the sensor link keeps the last one across screens).
  Q_PROPERTY(bool hasBatteryLevel READ hasBatteryLevel NOTIFY batteryPercentChanged)
  Q_PROPERTY(double batteryLevel READ batteryLevelValue NOTIFY batteryPercentChanged)
  // Clock.
  Q_PROPERTY(QString deviceTimeText READ deviceTimeText NOTIFY deviceTimeTextChanged)
  Q_PROPERTY(QDateTime lastTimeSync READ lastTimeSync NOTIFY deviceTimeTextChanged)
  Q_PROPERTY(qint64 currentUserId READ currentUserIdValue CONSTANT)

 public:
  // Takes its collaborators from `registry` (BleController and ExpInfoViewModel found,
  // SettingDeviceViewModel, ParticipantInfoViewModel and DataListViewModel registered if
  // absent), then runs initState.
  explicit MeasureScreenState(Scheduler& scheduler, ControllerRegistry& registry,
                              QObject* parent = nullptr);
  ~MeasureScreenState() override;

  // How long a new run ignores the stop control (a double click must not end it at once).
  static constexpr Scheduler::Duration kStopDebounce{1000};

  // What a press of the start/stop control did.
  enum class ControlAction { Started, StoppedWithCatalogue, Stopped, NeedsInfo, Busy };
  Q_ENUM(ControlAction)

  // ---- lifecycle ----
  void initState();
  void _initData();
  void _startCheckTimer();
  // The start/stop control: recomputes isInfoComplete and runs the matching sequence (not
  // awaited). NeedsInfo: the screen shows its notice.
  ControlAction pressStartStop();
  // A second start while a sequence runs, or a stop while idle, does nothing. A stop while
  // the start still waits ends that start at its next wait, before it starts any timer.
  QCoro::Task<> startSequence();
  QCoro::Task<> stopSequence(bool addCatalogueRow);
  // The run, not the screen, owns its stop: stops an active or starting run (the variant the
  // control would choose) and calls `done` once the stop sequence has completed; at once when
  // idle. A stop already under way is joined, not repeated.
  void stopThen(std::function<void()> done);
  // The screen lets go of its state: an idle state is deleted now; otherwise the run is
  // stopped and the state deletes itself when the stop sequence has completed, so the
  // commands, the files and the catalogue row are never cut short.
  static void retire(std::unique_ptr<MeasureScreenState> state);
  void _startGetDataTimer();
  void _startGraphTimer();
  void _startAnalysisTimer();
  void _startFileSaveTimer();
  void _stopTimer();
  void _resetData();
  void formattedElapsed(double seconds);
  // True while any of the six run timers exists.
  bool hasRunTimers() const;

  // ---- controls of the screen ----
  void pressFilterButton();
  void pressImuButton(int index);
  void _onImuButtonPressed(int index);
  void _eventSetter(int event);
  void recomputeInfoComplete();
  void setIsFilterOn(bool on);

  // ---- loops (public for tests that drive one tick) ----
  void _getDataTick();
  void _graphTick();
  void _analysisTick();
  void _rawRowTick();
  void _hrHrvRowTick();
  void _batteryTick();

  // ---- recording ----
  // Folder for this state's runs instead of the platform's recording folder.
  void setRecordFolderOverride(const QString& folder) { recordFolderOverride_ = folder; }
  QString getDocumentsPath();
  void _initializeFile();
  void _writeAllDataRaw(double t, const Triple& a, const Triple& g, const Triple& m, double p);
  void _writeHRData(double x, const QString& heartRateText);
  void _writeHRVData(double x, std::span<const double> values);
  // Code of a raw row at `t` seconds, from the experiment's event configuration.
  QString eventCodeFor(double t);

  // Where the event code of the rows changed during this run (row time in seconds, new code);
  // kept until the next run starts.
  struct EventMarker {
    double time;
    QString code;
  };
  const QList<EventMarker>& eventMarkers() const { return eventMarkers_; }
  // The charts begin each run with one blank second, so a row at t is charted at t + this.
  static constexpr double kChartLeadSeconds = 1.0;

  // HR chart jitter in [0, 1); tests pin it.
  void setChartRandom(std::function<double()> source) { chartRandom_ = std::move(source); }

  // ---- read access ----
  bool isRunActive() const { return isRunActive_; }
  bool isInfoComplete() const { return isInfoComplete_; }
  bool isHrReady() const { return isHrReady_; }
  bool isSignalPresent() const { return isSignalPresent_; }
  bool isMoving() const { return isMoving_; }
  bool isFilterOn() const { return isFilterOn_; }
  bool isAccChartVisible() const { return isAccChartVisible_; }
  bool isGyroChartVisible() const { return isGyroChartVisible_; }
  bool isMagChartVisible() const { return isMagChartVisible_; }
  bool isSequenceRunning() const { return phase_ == Phase::Starting || phase_ == Phase::Stopping; }
  bool isControlEnabled() const { return !isSequenceRunning() && !stopDebouncing_; }
  const QList<ChartData>& ppgChartData() const { return ppgChartData_; }
  const QList<ChartData>& hrChartData() const { return hrChartData_; }
  const QList<ChartAxisData>& imuChartData() const { return imuChartData_; }
  double chartClock() const { return chartClock_; }
  int pointsSinceUpdate() const { return pointsSinceUpdate_; }
  double heartRate() const { return heartRate_; }
  double motionLevel() const { return motionLevel_; }
  int stableTicks() const { return stableTicks_; }
  const std::vector<double>& hrHistory() const { return hrHistory_; }
  int outlierRun() const { return outlierRun_; }
  const HRVResult* latestHrv() const { return latestHrv_.get(); }
  QList<double> latestHrvList() const;
  int maWindow() const { return maWindow_; }
  int wmaWindow() const { return wmaWindow_; }
  int finalMaWindow() const { return finalMaWindow_; }
  double rawTime() const { return rawTime_; }
  int rawRowCount() const { return rawRowCount_; }
  // Empty while the run's file could not be made.
  QString rawFileName() const { return rawFile_.wasOpened() ? rawFile_.name() : QString(); }
  QString rawFilePath() const { return rawFile_.wasOpened() ? rawFile_.path() : QString(); }
  QString hrFileName() const { return hrFile_.wasOpened() ? hrFile_.name() : QString(); }
  QString hrFilePath() const { return hrFile_.wasOpened() ? hrFile_.path() : QString(); }
  QString hrvFileName() const { return hrvFile_.wasOpened() ? hrvFile_.name() : QString(); }
  QString hrvFilePath() const { return hrvFile_.wasOpened() ? hrvFile_.path() : QString(); }
  QString countsFilePath() const {
    return countsFile_.wasOpened() ? countsFile_.path() : QString();
  }
  // The sensor link of the run: lost, retried, back.
  bool isLinkLost() const { return linkKeeper_->isLinkLost(); }
  const RunLinkKeeper& linkKeeper() const { return *linkKeeper_; }
  // The gaps of the current (or last) run, in order; a gap still open is not among them.
  const std::vector<RunGap>& gaps() const { return gaps_; }
  // The run's sidecar as last written; empty path while the run has none.
  const QString& sidecarFilePath() const { return sidecarPath_; }
  const recording::RunSidecar& sidecar() const { return sidecar_; }
  const QString& recordDirPath() const { return recordDirPath_; }
  QString filePrefix() const { return QStringLiteral("Senvix"); }
  // The suffix all files of the current run share (1: none; 2 gives "_2" after the stamp).
  int runFileSuffix() const { return runFileSuffix_; }
  const QString& recordingError() const { return recordingError_; }
  // The run is writing its raw file and nothing has failed so far.
  bool isRecording() const;
  // Size of the run's raw file on disk in bytes; 0 while there is none.
  qint64 rawFileBytes() const;
  int selectedRecordEvent() const { return selectedRecordEvent_; }
  const EventCounts& eventCounts() const { return eventCounts_; }
  QVariantMap eventCountsMap() const;
  QStringList imuButtonLabels() const;
  QStringList imuChartTitles() const;
  const QString& imuChartTitle() const { return imuChartTitle_; }
  const QString& elapsedText() const { return elapsedText_; }
  int batteryPercent() const { return batteryPercent_; }
  bool hasBatteryLevel() const { return batteryLevel_.has_value(); }
  std::optional<double> batteryLevel() const { return batteryLevel_; }
  double batteryLevelValue() const { return batteryLevel_.value_or(0.0); }
  const QString& deviceTimeText() const { return deviceTimeText_; }
  const QDateTime& lastTimeSync() const { return lastTimeSync_; }
  std::optional<qint64> currentUserId() const { return currentUserId_; }
  qint64 currentUserIdValue() const { return currentUserId_.value_or(0); }

  // Lists between the loops; within a family the four grow together, 50 entries a second.
  std::deque<double> ppgChartQueue, ppgAnalysisQueue, ppgFileQueue;
  std::deque<Triple> accChartQueue, gyroChartQueue, magChartQueue;
  std::deque<Triple> accAnalysisQueue, gyroAnalysisQueue, magAnalysisQueue;
  std::deque<Triple> accFileQueue, gyroFileQueue, magFileQueue;
  // The resampled sensor PPG of every file-queue row, whatever the filter state.
  std::deque<double> ppgCountsFileQueue;

 signals:
  void isRunActiveChanged();
  void isInfoCompleteChanged();
  void isHrReadyChanged();
  void isSignalPresentChanged();
  void isMovingChanged();
  void isFilterOnChanged();
  void imuSelectionChanged();
  void isSequenceRunningChanged();
  void isControlEnabledChanged();
  void ppgChartDataChanged();
  void hrChartDataChanged();
  void imuChartDataChanged();
  void heartRateChanged();
  void motionLevelChanged();
  void stableTicksChanged();
  void latestHrvChanged();
  void filterWindowsChanged();
  void rawRowsWritten();
  void filesChanged();
  void recordingErrorChanged();
  void isLinkLostChanged();
  void gapRecorded(const RunGap& gap);
  void selectedRecordEventChanged();
  void eventMarkersChanged();
  void imuChartTitleChanged();
  void elapsedTextChanged();
  void batteryPercentChanged();
  void deviceTimeTextChanged();
  // Which points of a chart changed, for series that update only those (indexes into the
  // chart's data list).
  void ppgSeriesUpdated(const QList<int>& added, const QList<int>& removed);
  void hrSeriesUpdated(const QList<int>& added, const QList<int>& removed);
  void imuSeriesUpdated(const QList<int>& added, const QList<int>& removed);
  // "chart", "hr_chart" or "axis_chart": that chart redraws.
  void refreshRequested(const QString& chart);
  // Every command text sent to the sensor (also when none is connected).
  void sensorCommand(const QString& text);
  // The catalogue row of the finished run was added (or the step gave up: false).
  void catalogueStepFinished(bool added);
  // A stop sequence has completed (files closed, catalogue step done, state idle).
  void runStopped();

 private:
  enum class Phase { Idle, Starting, Running, Stopping };

  void setPhase(Phase p);
  void setStopDebouncing(bool on);
  // The screen's battery value from a sensor level (percent, shown in steps of 5).
  void takeBatteryLevel(double level);
  void setMeasuring(bool on);
  // Collaborators of the catalogue row, and the signed-in user at construction.
  void _takeCatalogueCollaborators();
  void _readCurrentUser();
  bool _isUserSignedIn() const;
  // Brightness, "set ppg_enable 1" and the clock, with the sensor's waits between them. False
  // when the state went away or a stop took over during a wait.
  QCoro::Task<bool> _sendRunCommands();
  // The sensor link during a run: watched from the start, released at the stop.
  void _watchLink();
  void _releaseLink();
  void _recordGap(const RunGap& gap);
  // At a loss of the link: drops the unfinished second and gives the row time the next data
  // row will carry.
  double _onLinkLost();
  void sendCmd(const QString& text);
  void sendData(const QString& text);
  void refresh(const QString& chart);
  void setRecordingError(const QString& text);
  void updateRecordingError();
  std::vector<recording::RunFileName> runFileNames(const QDateTime& rawTime,
                                                   const QDateTime& hrTime,
                                                   const QDateTime& hrvTime) const;
  void closeFiles();
  void drainFileQueues();
  // The run's sidecar and counts file.
  void _beginSidecar(const QDateTime& rawOpened);
  void _noteFilterState(bool conditioned, qint64 firstRow);
  void _writeCountsRow(double t, double counts);
  void _writeSidecar();
  void _completeSidecar();
  std::vector<double> beatIntervals(const std::vector<double>& detrended, double lowerBound);
  double takeChartRandom();
  QCoro::Task<bool> _addCatalogueRow();
  // Sets an observable field and notifies only on a change.
  template <class T>
  bool setValue(T& field, const T& value, void (MeasureScreenState::*signal)()) {
    if (field == value) return false;
    field = value;
    emit(this->*signal)();
    return true;
  }

  Scheduler& scheduler_;
  ControllerRegistry& registry_;
  QPointer<BleController> ble_;
  QPointer<SettingDeviceViewModel> settings_;
  QPointer<ExpInfoViewModel> expInfo_;
  QPointer<ParticipantInfoViewModel> participant_;
  QPointer<UserViewModel> user_;
  QPointer<DataListViewModel> dataList_;

  Phase phase_ = Phase::Idle;
  // Bumped by every stop: a start that finds it changed after a wait gives up.
  std::uint64_t sequenceGeneration_ = 0;
  bool stopDebouncing_ = false;
  Scheduler::Handle debounceTimer_ = 0;
  // Called when the current stop sequence completes.
  std::vector<std::function<void()>> afterStop_;

  bool isRunActive_ = false;
  bool isInfoComplete_ = false;
  bool isHrReady_ = true;
  bool isSignalPresent_ = false;
  bool isMoving_ = false;
  bool isFilterOn_ = true;
  bool isAccChartVisible_ = true;
  bool isGyroChartVisible_ = false;
  bool isMagChartVisible_ = false;

  std::unique_ptr<WeightedMovingAverageFilter> wmaFilter_;
  std::unique_ptr<MovingAverageFilter> maFilter_;
  std::unique_ptr<MovingAverageFilter> finalMaFilter_;
  int maWindow_ = 15;
  int wmaWindow_ = 15;
  int finalMaWindow_ = 5;

  QList<ChartData> ppgChartData_;
  QList<ChartData> hrChartData_;
  QList<ChartAxisData> imuChartData_;
  int pointsSinceUpdate_ = 0;

  int stableTicks_ = 0;
  double motionLevel_ = 0.0;
  std::vector<double> hrHistory_;
  int outlierRun_ = 0;
  double heartRate_ = 0.0;
  std::unique_ptr<HRVResult> latestHrv_;
  std::unique_ptr<RealTimeHRVCalculator> hrvCalculator_;

  double rawTime_ = 0.02;
  int rawRowCount_ = 0;
  recording::RecordingFile rawFile_, hrFile_, hrvFile_, countsFile_;
  recording::RunSidecar sidecar_;
  QString sidecarPath_;
  // Data rows written per file, and raw rows per event code (any code), for the sidecar.
  QMap<QString, qint64> rowsWritten_;
  QMap<QString, qint64> eventRows_;
  QString recordDirPath_;
  QString folderError_;
  QString sidecarError_;
  int runFileSuffix_ = 1;  // the suffix every file of the current run takes (1: none)
  QString recordFolderOverride_;
  QString recordingError_;
  double lastHrRowTime_ = -1.0;
  double lastHrvRowTime_ = -1.0;

  EventCounts eventCounts_;
  int selectedRecordEvent_ = 0;
  std::vector<ParsedPreset> parsedPresets_;
  QList<EventMarker> eventMarkers_;
  QString lastRowCode_ = QStringLiteral("0");
  bool presetsDirty_ = true;

  QString imuChartTitle_;
  QString elapsedText_ = QStringLiteral("00:00:00");
  int batteryPercent_ = 0;
  std::optional<double> batteryLevel_;

  QDateTime lastTimeSync_;
  QString deviceTimeText_;
  std::optional<qint64> currentUserId_;

  // Values each loop keeps between its ticks, made afresh at every start.
  struct AcquisitionLoop {
    std::vector<double> ppgWindow = std::vector<double>(2 * kSamplesPerSecond, 0.0);
    std::vector<int> bpmHistory;
    int warmupTicks = 0;
    qint64 rowsQueued = 0;  // file-queue rows handed on in this run
  } acquisition_;
  struct AnalysisLoop {
    std::vector<double> analysisBuffer = std::vector<double>(kSamplesPerSecond, 0.0);
    double hrChartClock = 1.0;
    double lastInterval = 0.0;
  } analysis_;
  double chartClock_ = 0.0;

  Scheduler::Handle clockTimer_ = 0;
  Scheduler::Handle getDataTimer_ = 0, graphTimer_ = 0, analysisTimer_ = 0;
  Scheduler::Handle rawRowTimer_ = 0, hrHrvRowTimer_ = 0, batteryTimer_ = 0;

  std::function<double()> chartRandom_;

  RunLinkKeeper* linkKeeper_ = nullptr;  // child
  std::vector<RunGap> gaps_;
};
