/*
 * Implements the run state's lifecycle. The constructor takes collaborators from the registry and
 * keeps isInfoComplete and the battery value current. pressStartStop chooses between startSequence
 * and stopSequence, and both sequences send their sensor commands with scheduler waits between
 * them. The phase (Idle, Starting, Running, Stopping) together with the stop debounce decides
 * isControlEnabled, and sequenceGeneration_ lets a stop abandon a start that is still waiting. The
 * stop drains and closes the files, clears the lists, may add the catalogue row and finally runs
 * the afterStop_ callbacks, which may delete the state.
 */
#include "measurement/measure_screen_state.h"

#include <QFileInfo>
#include <QRandomGenerator>

#include "algorithm/decimal.h"
#include "algorithm/hrvCalculator.h"
#include "algorithm/movingAverage.h"
#include "bluetooth/ble_controller.h"
#include "core/controller_registry.h"
#include "core/diag.h"
#include "utils.h"
#include "viewModel/exp_info_viewmodel.h"
#include "viewModel/exp_participant_info_viewmodel.h"
#include "viewModel/setting_device_screen_viewmodel.h"

using namespace std::chrono_literals;

namespace {
// Fixed point counts of the three charts; _initData sizes the lists with them and _resetData
// replaces exactly that many points.
constexpr int kPpgChartPoints = 100;
constexpr int kHrChartPoints = 10;
constexpr int kImuChartPoints = 100;
}  // namespace

MeasureScreenState::MeasureScreenState(Scheduler& scheduler, ControllerRegistry& registry,
                                       QObject* parent)
    : QObject(parent),
      scheduler_(scheduler),
      registry_(registry),
      wmaFilter_(std::make_unique<WeightedMovingAverageFilter>()),
      maFilter_(std::make_unique<MovingAverageFilter>(9)),
      finalMaFilter_(std::make_unique<MovingAverageFilter>(5)) {
  ble_ = registry_.find<BleController>();
  if (!ble_) diag(QStringLiteral("measurement: no sensor link controller registered"));
  settings_ = registry_.put(std::make_unique<SettingDeviceViewModel>());
  expInfo_ = registry_.find<ExpInfoViewModel>();
  if (expInfo_) {
    // A preset edit only marks the parsed presets as stale; nothing is parsed here.
    connect(expInfo_, &ExpInfoViewModel::eventPresetsChanged, this,
            [this] { presetsDirty_ = true; });
  }
  _takeCatalogueCollaborators();
  // The start/stop control reads isInfoComplete: keep it current as the choices change.
  if (expInfo_) {
    for (auto signal :
         {&ExpInfoViewModel::selectedExpIdChanged, &ExpInfoViewModel::selectedExpTitleChanged,
          &ExpInfoViewModel::selectedEventListChanged}) {
      connect(expInfo_, signal, this, &MeasureScreenState::recomputeInfoComplete);
    }
  }
  if (participant_) {
    connect(participant_, &ParticipantInfoViewModel::participantIdChanged, this,
            &MeasureScreenState::recomputeInfoComplete);
  }
  if (ble_) {
    // A rebuilt screen shows the level the link already knows; between runs it follows the
    // sensor, during a run the battery timer takes it.
    if (const auto level = ble_->lastBatteryLevel()) takeBatteryLevel(*level);
    connect(ble_, &BleController::lastBatteryLevelChanged, this, [this] {
      // Only while idle; during a run the battery timer sets the value instead.
      if (phase_ == Phase::Idle && ble_ && ble_->lastBatteryLevel()) {
        takeBatteryLevel(*ble_->lastBatteryLevel());
      }
    });
  }
  linkKeeper_ = new RunLinkKeeper(scheduler_, ble_, this);
  connect(linkKeeper_, &RunLinkKeeper::linkLostChanged, this,
          &MeasureScreenState::isLinkLostChanged);
  // The gap is recorded before the run commands are resent to the returning sensor.
  connect(linkKeeper_, &RunLinkKeeper::linkRestored, this, [this](const RunGap& gap) {
    _recordGap(gap);
    // The sensor came back with PPG off and its own light and clock.
    _sendRunCommands();
  });
  // Starting from now means the clock timer sends SET TIME only once the minute has changed.
  lastTimeSync_ = scheduler_.now();
  initState();
  recomputeInfoComplete();
}

MeasureScreenState::~MeasureScreenState() {
  // The clock timer would otherwise call into a destroyed object.
  scheduler_.cancel(clockTimer_);
  // Timers are cancelled before the files are closed, so no loop writes into a closed file.
  scheduler_.cancel(debounceTimer_);
  _stopTimer();
  closeFiles();
  // A state discarded during a run must not leave the tabs locked.
  if (phase_ != Phase::Idle) setMeasuring(false);
}

void MeasureScreenState::initState() {
  setValue(imuChartTitle_, imuChartTitles().at(0), &MeasureScreenState::imuChartTitleChanged);
  isAccChartVisible_ = true;
  isGyroChartVisible_ = false;
  isMagChartVisible_ = false;
  emit imuSelectionChanged();
  _initData();
  _readCurrentUser();
  _startCheckTimer();
}

void MeasureScreenState::_initData() {
  ppgChartData_ = QList<ChartData>(kPpgChartPoints);
  hrChartData_ = QList<ChartData>(kHrChartPoints);
  imuChartData_ = QList<ChartAxisData>(kImuChartPoints);
  emit ppgChartDataChanged();
  emit hrChartDataChanged();
  emit imuChartDataChanged();
  // After the screen's first frame: a zero delay runs once the caller's work is done.
  QPointer<MeasureScreenState> self(this);
  // The QPointer makes the deferred refresh a no-op if the state was deleted before it ran.
  scheduler_.after(0ms, [self] {
    if (!self) return;
    self->refresh(QStringLiteral("chart"));
    self->refresh(QStringLiteral("hr_chart"));
    self->refresh(QStringLiteral("axis_chart"));
  });
}

void MeasureScreenState::_startCheckTimer() {
  scheduler_.cancel(clockTimer_);
  clockTimer_ = scheduler_.every(1s, [this] {
    const QDateTime now = scheduler_.now();
    // The timer ticks every second but resends the clock only when the minute differs from the
    // last sync, so at most one SET TIME goes out per minute.
    if (now.time().minute() == lastTimeSync_.time().minute()) return;
    lastTimeSync_ = now;
    deviceTimeText_ = QStringLiteral("%1:%2").arg(now.time().hour()).arg(now.time().minute());
    emit deviceTimeTextChanged();
    sendData(QStringLiteral("\nSET TIME ") + deviceTimeText_ + QStringLiteral("\n"));
  });
}

// ---------------------------------------------------------------- start and stop

MeasureScreenState::ControlAction MeasureScreenState::pressStartStop() {
  // Recomputed first, so the decision below uses the current experiment and participant choices.
  recomputeInfoComplete();
  // Busy while a sequence waits or during the first second of a run.
  if (!isControlEnabled()) return ControlAction::Busy;
  const bool signedIn = currentUserId_.has_value() || _isUserSignedIn();
  // Only a signed-in user is held back by missing info; a user who is not signed in can run, and
  // the run then stops without a catalogue row.
  if (!isInfoComplete_ && signedIn) return ControlAction::NeedsInfo;
  if (!isRunActive_) {
    startSequence();
    return ControlAction::Started;
  }
  // The catalogue row is added only when the info is complete at the moment of the stop.
  const bool catalogue = isInfoComplete_;
  stopSequence(catalogue);
  return catalogue ? ControlAction::StoppedWithCatalogue : ControlAction::Stopped;
}

void MeasureScreenState::setPhase(Phase p) {
  // Both derived flags are compared before and after the change, so each signal fires only when
  // its flag actually flips.
  const bool was = isSequenceRunning();
  const bool wasEnabled = isControlEnabled();
  phase_ = p;
  if (was != isSequenceRunning()) emit isSequenceRunningChanged();
  if (wasEnabled != isControlEnabled()) emit isControlEnabledChanged();
}

void MeasureScreenState::setStopDebouncing(bool on) {
  const bool wasEnabled = isControlEnabled();
  stopDebouncing_ = on;
  if (wasEnabled != isControlEnabled()) emit isControlEnabledChanged();
}

void MeasureScreenState::stopThen(std::function<void()> done) {
  if (phase_ == Phase::Idle) {
    if (done) done();
    return;
  }
  // The callback is queued even when a stop is already under way; that stop runs it, so no second
  // stop starts.
  if (done) afterStop_.push_back(std::move(done));
  if (phase_ == Phase::Stopping) return;
  recomputeInfoComplete();
  stopSequence(isInfoComplete_);
}

void MeasureScreenState::retire(std::unique_ptr<MeasureScreenState> state) {
  if (!state) return;
  // Returning here lets the unique_ptr delete the idle state.
  if (state->phase_ == Phase::Idle) return;  // deleted here
  MeasureScreenState* run = state.release();
  // Detached from its parent, so deleting the screen cannot destroy the state mid-stop;
  // deleteLater runs once the stop sequence has finished.
  run->setParent(nullptr);
  run->stopThen([run] { run->deleteLater(); });
}

QCoro::Task<> MeasureScreenState::startSequence() {
  if (phase_ != Phase::Idle) co_return;
  setPhase(Phase::Starting);
  // Snapshot of the generation; a stop increments it, which turns `abandoned` true at the next
  // check.
  const std::uint64_t generation = sequenceGeneration_;
  QPointer<MeasureScreenState> self(this);
  // After a wait: the state may be gone, or a stop may have taken over.
  auto abandoned = [&] { return !self || sequenceGeneration_ != generation; };

  setMeasuring(true);
  const bool sent = co_await _sendRunCommands();
  if (!sent || abandoned()) co_return;

  _startGetDataTimer();
  _startGraphTimer();
  _startAnalysisTimer();
  _startFileSaveTimer();
  // The control stays disabled for kStopDebounce after the start, so a double click cannot end the
  // run at once.
  setStopDebouncing(true);
  scheduler_.cancel(debounceTimer_);
  debounceTimer_ = scheduler_.after(kStopDebounce, [this] {
    debounceTimer_ = 0;
    setStopDebouncing(false);
  });
  _watchLink();
  setPhase(Phase::Running);
  // isRunActive_ turns true only after the timers and the link watch are in place.
  setValue(isRunActive_, true, &MeasureScreenState::isRunActiveChanged);
}

QCoro::Task<bool> MeasureScreenState::_sendRunCommands() {
  const std::uint64_t generation = sequenceGeneration_;
  QPointer<MeasureScreenState> self(this);
  auto abandoned = [&] { return !self || sequenceGeneration_ != generation; };
  // Light level 2.0 is used when no settings model is present.
  sendCmd(SettingDeviceViewModel::brightnessCommand(settings_ ? settings_->lightLevel() : 2.0));
  // Two 50 ms waits give 100 ms between brightness and "set ppg_enable 1", and each wait checks
  // for a stop or deletion.
  co_await scheduler_.delay(50ms);
  if (abandoned()) co_return false;
  co_await scheduler_.delay(50ms);
  if (abandoned()) co_return false;
  sendCmd(QStringLiteral("\nset ppg_enable 1\n"));
  co_await scheduler_.delay(50ms);
  if (abandoned()) co_return false;

  // Also resets the sync time, so the minute timer does not send a second SET TIME right after
  // this one.
  lastTimeSync_ = scheduler_.now();
  deviceTimeText_ = lastTimeSync_.toString(QStringLiteral("HH:mm"));
  emit deviceTimeTextChanged();
  sendData(QStringLiteral("\nSET TIME ") + deviceTimeText_ + QStringLiteral("\n"));
  co_return true;
}

QCoro::Task<> MeasureScreenState::stopSequence(bool addCatalogueRow) {
  if (phase_ == Phase::Idle || phase_ == Phase::Stopping) co_return;
  // A start still waiting gives up at its next wait.
  ++sequenceGeneration_;
  scheduler_.cancel(debounceTimer_);
  debounceTimer_ = 0;
  // The debounce is cleared here, so the control becomes enabled again as soon as the phase
  // returns to Idle.
  setStopDebouncing(false);
  setPhase(Phase::Stopping);
  QPointer<MeasureScreenState> self(this);
  // The link watch is released before the stop commands, so a drop during the stop is not handled
  // as a run gap.
  _releaseLink();

  setMeasuring(false);
  // SET BPM 0 is sent both before and after disabling PPG, 100 ms and 50 ms apart.
  sendData(QStringLiteral("\nSET BPM 0\n"));
  co_await scheduler_.delay(100ms);
  // If the state was deleted during the wait, the stop ends here and neither files nor afterStop_
  // are handled.
  if (!self) co_return;
  sendCmd(QStringLiteral("\nset ppg_enable 0\n"));
  co_await scheduler_.delay(50ms);
  if (!self) co_return;
  sendData(QStringLiteral("\nSET BPM 0\n"));

  _stopTimer();
  // What the loops handed on but the raw writer has not taken yet belongs to this run.
  drainFileQueues();
  closeFiles();
  // The sidecar is completed only after closing, so it describes the finished files.
  _completeSidecar();
  // The next run's analysis starts from its own data only.
  ppgAnalysisQueue.clear();
  accAnalysisQueue.clear();
  gyroAnalysisQueue.clear();
  magAnalysisQueue.clear();
  _resetData();
  if (addCatalogueRow) {
    // The phase stays Stopping while the catalogue row is added, which keeps the control disabled.
    const bool added = co_await _addCatalogueRow();
    if (!self) co_return;
    emit catalogueStepFinished(added);
  }
  setPhase(Phase::Idle);
  setValue(isRunActive_, false, &MeasureScreenState::isRunActiveChanged);
  emit runStopped();
  // Last: one of these may delete this state.
  std::vector<std::function<void()>> waiting;
  // Swapping empties afterStop_ before any callback runs, so a callback that deletes this object
  // does not iterate a destroyed member.
  waiting.swap(afterStop_);
  for (auto& done : waiting) done();
}

void MeasureScreenState::_stopTimer() {
  for (Scheduler::Handle* h : {&getDataTimer_, &graphTimer_, &analysisTimer_, &rawRowTimer_,
                               &hrHrvRowTimer_, &batteryTimer_}) {
    // Each handle is also zeroed, so hasRunTimers treats it as absent even before the scheduler
    // forgets it.
    scheduler_.cancel(*h);
    *h = 0;
  }
}

bool MeasureScreenState::hasRunTimers() const {
  for (Scheduler::Handle h :
       {getDataTimer_, graphTimer_, analysisTimer_, rawRowTimer_, hrHrvRowTimer_, batteryTimer_}) {
    // Zero stands for no timer; a nonzero handle counts only while the scheduler reports it as
    // active.
    if (h != 0 && scheduler_.isActive(h)) return true;
  }
  return false;
}

void MeasureScreenState::_resetData() {
  setValue(heartRate_, 0.0, &MeasureScreenState::heartRateChanged);
  maFilter_->clear();
  wmaFilter_->clear();
  finalMaFilter_->clear();
  setValue(elapsedText_, QStringLiteral("00:00:00"), &MeasureScreenState::elapsedTextChanged);
  hrHistory_.clear();
  ppgChartQueue.clear();
  accChartQueue.clear();
  gyroChartQueue.clear();
  magChartQueue.clear();

  // Point by point, so the series see one removal at the front and one addition at the end.
  for (int i = 0; i < kHrChartPoints; ++i) {
    hrChartData_.removeFirst();
    hrChartData_.append(ChartData{});
    // Each step reports index 9 as added and index 0 as removed, ten times for the HR chart.
    emit hrSeriesUpdated({kHrChartPoints - 1}, {0});
  }
  // PPG and motion charts share one loop because both hold 100 points: index 99 added, index 0
  // removed per step.
  for (int i = 0; i < kPpgChartPoints; ++i) {
    ppgChartData_.removeFirst();
    ppgChartData_.append(ChartData{});
    emit ppgSeriesUpdated({kPpgChartPoints - 1}, {0});
    imuChartData_.removeFirst();
    imuChartData_.append(ChartAxisData{});
    emit imuSeriesUpdated({kImuChartPoints - 1}, {0});
  }
  emit hrChartDataChanged();
  emit ppgChartDataChanged();
  emit imuChartDataChanged();
  refresh(QStringLiteral("chart"));
  refresh(QStringLiteral("axis_chart"));
}

void MeasureScreenState::formattedElapsed(double seconds) {
  setValue(elapsedText_, durationToStringWithComma(seconds),
           &MeasureScreenState::elapsedTextChanged);
}

// ---------------------------------------------------------------- controls

void MeasureScreenState::pressFilterButton() {
  // One second of zeros (kSamplesPerSecond entries) restarts the PPG chart queue when the filter
  // flips.
  ppgChartQueue.assign(kSamplesPerSecond, 0.0);
  // The motion queues restart with the PPG one, so the chart takes one triple per value.
  accChartQueue.assign(kSamplesPerSecond, Triple{});
  gyroChartQueue.assign(kSamplesPerSecond, Triple{});
  magChartQueue.assign(kSamplesPerSecond, Triple{});
  setIsFilterOn(!isFilterOn_);
}

void MeasureScreenState::setIsFilterOn(bool on) {
  setValue(isFilterOn_, on, &MeasureScreenState::isFilterOnChanged);
}

void MeasureScreenState::pressImuButton(int index) {
  if (index < 0 || index > 2) return;
  const bool flags[3] = {isAccChartVisible_, isGyroChartVisible_, isMagChartVisible_};
  // Choosing the chart already shown emits no selection change, but the title is still set.
  if (!flags[index]) {
    isAccChartVisible_ = index == 0;
    isGyroChartVisible_ = index == 1;
    isMagChartVisible_ = index == 2;
    emit imuSelectionChanged();
  }
  _onImuButtonPressed(index);
}

void MeasureScreenState::_onImuButtonPressed(int index) {
  if (index < 0 || index > 2) return;
  setValue(imuChartTitle_, imuChartTitles().at(index), &MeasureScreenState::imuChartTitleChanged);
}

void MeasureScreenState::_eventSetter(int event) {
  setValue(selectedRecordEvent_, event, &MeasureScreenState::selectedRecordEventChanged);
}

void MeasureScreenState::recomputeInfoComplete() {
  bool complete = false;
  // Incomplete whenever either collaborator is missing.
  if (expInfo_ && participant_) {
    complete = !expInfo_->selectedExpId().isEmpty() && !expInfo_->selectedExpTitle().isEmpty() &&
               !expInfo_->selectedEventList().isEmpty() && !participant_->participantId().isEmpty();
  }
  setValue(isInfoComplete_, complete, &MeasureScreenState::isInfoCompleteChanged);
}

// ---------------------------------------------------------------- read access

QStringList MeasureScreenState::imuButtonLabels() const {
  return {QStringLiteral("Acc"), QStringLiteral("Gyro"), QStringLiteral("Mag")};
}

QStringList MeasureScreenState::imuChartTitles() const {
  return {QStringLiteral("Accelerometer (m/s²)"), QStringLiteral("Gyroscope (°/s)"),
          QStringLiteral("Magnetometer (µT)")};
}

QVariantMap MeasureScreenState::eventCountsMap() const {
  QVariantMap m;
  for (auto it = eventCounts_.map().cbegin(); it != eventCounts_.map().cend(); ++it) {
    m.insert(it.key(), it.value());
  }
  return m;
}

bool MeasureScreenState::isRecording() const {
  // True only during a phase other than Idle, with the raw file open and no recording error so
  // far.
  return phase_ != Phase::Idle && rawFile_.isOpen() && recordingError_.isEmpty();
}

qint64 MeasureScreenState::rawFileBytes() const {
  const QString path = rawFilePath();
  // Zero when the raw file was never opened, and also when QFileInfo cannot find the file.
  return path.isEmpty() ? 0 : QFileInfo(path).size();
}

QList<double> MeasureScreenState::latestHrvList() const {
  if (!latestHrv_) return {};
  QList<double> out;
  for (double v : latestHrv_->toList()) out.append(v);
  return out;
}

// ---------------------------------------------------------------- sensor link

void MeasureScreenState::setMeasuring(bool on) {
  if (ble_) ble_->setIsMeasuring(on);
}

void MeasureScreenState::sendCmd(const QString& text) {
  // The signal fires even without a link, so tests and logs see every command.
  emit sensorCommand(text);
  if (ble_) ble_->writeCMDToDevice(text);
}

void MeasureScreenState::sendData(const QString& text) {
  emit sensorCommand(text);
  if (ble_) ble_->writeDataToDevice(text);
}

void MeasureScreenState::refresh(const QString& chart) {
  emit refreshRequested(chart);
  if (ble_) ble_->update(chart);
}

double MeasureScreenState::takeChartRandom() {
  // An injected source (from tests) replaces the global random generator.
  if (chartRandom_) return chartRandom_();
  return QRandomGenerator::global()->generateDouble();
}
