/*
 * Parses the heart-rate and motion option texts and implements the simulated sensor on top of
 * SoftwareSensor. The constructor fixes a drift phase from the seed and, if configured, arms a
 * timer that drops the link. SoftwareSensor then calls back into this class: refuseConnection on
 * each connection attempt, onConnected and onPpgEnabledChanged on state changes, and produceFrames
 * on each burst. produceFrames generates data frames from the model at a drifting rate and battery
 * frames at a fixed period.
 */
#include "bluetooth/simulated_sensor.h"

#include <QPointer>

#include <algorithm>
#include <cmath>
#include <limits>
#include <numbers>

#include "bluetooth/frame_encoder.h"

namespace {

bool parseSeconds(const QString& text, double* out) {
  bool ok = false;
  const double v = text.trimmed().toDouble(&ok);
  // Only finite, non-negative numbers pass, so "nan", "inf" and "-1" are rejected.
  if (!ok || !std::isfinite(v) || v < 0) return false;
  *out = v;
  return true;
}

}  // namespace

bool parseHrSchedule(const QString& text, std::vector<HrPoint>* schedule, QString* error) {
  std::vector<HrPoint> points;
  // Empty items are skipped, so "0:60,,120:80" parses as two points.
  for (const QString& item : text.split(QLatin1Char(','), Qt::SkipEmptyParts)) {
    const QStringList parts = item.split(QLatin1Char(':'));
    HrPoint p;
    bool ok = parts.size() == 2 && parseSeconds(parts[0], &p.seconds);
    if (ok) p.bpm = parts[1].trimmed().toDouble(&ok);
    // The negated range test also rejects a NaN rate, which fails both comparisons.
    if (!ok || !(p.bpm >= 25.0 && p.bpm <= 240.0)) {
      *error = QStringLiteral("bad heart-rate point '%1' (expected SECONDS:BPM, 25-240 bpm)")
                   .arg(item.trimmed());
      return false;
    }
    // Only a strictly earlier time fails; an equal time is allowed and forms a step.
    if (!points.empty() && p.seconds < points.back().seconds) {
      *error = QStringLiteral("heart-rate points must be in time order ('%1')").arg(item.trimmed());
      return false;
    }
    points.push_back(p);
  }
  // An empty heart-rate schedule is an error, whereas an empty motion list is accepted below.
  if (points.empty()) {
    *error = QStringLiteral("empty heart-rate schedule");
    return false;
  }
  *schedule = std::move(points);
  return true;
}

bool parseMotionEpisodes(const QString& text, std::vector<MotionEpisode>* episodes,
                         QString* error) {
  std::vector<MotionEpisode> out;
  for (const QString& item : text.split(QLatin1Char(','), Qt::SkipEmptyParts)) {
    QString span = item.trimmed();
    MotionEpisode m;
    bool ok = true;
    // The optional "@INTENSITY" suffix is cut off before the span is split, and without it the
    // episode keeps its default intensity. Example: "10-20@3" gives start 10, end 20 and intensity
    // 3.
    if (const int at = span.indexOf(QLatin1Char('@')); at >= 0) {
      m.intensity = span.mid(at + 1).toDouble(&ok);
      ok = ok && m.intensity >= 0 && m.intensity <= 10;
      span = span.left(at);
    }
    const QStringList parts = span.split(QLatin1Char('-'));
    // "5-5" fails because the end must exceed the start, and a negative start such as "-1-5"
    // splits into three parts and fails.
    ok = ok && parts.size() == 2 && parseSeconds(parts[0], &m.startSeconds) &&
         parseSeconds(parts[1], &m.endSeconds) && m.endSeconds > m.startSeconds;
    if (!ok) {
      *error = QStringLiteral("bad motion episode '%1' (expected START-END[@INTENSITY] in seconds)")
                   .arg(item.trimmed());
      return false;
    }
    out.push_back(m);
  }
  *episodes = std::move(out);
  return true;
}

namespace {
SoftwarePeripheral peripheralOf(const SimulatedSensorConfig& c) {
  SoftwarePeripheral p = SoftwarePeripheral::named(c.name, c.deviceId);
  p.connectDelaySeconds = c.connectDelaySeconds;
  p.seed = c.seed;
  return p;
}
}  // namespace

SimulatedSensor::SimulatedSensor(Scheduler& scheduler, SimulatedSensorConfig config,
                                 QObject* parent)
    : SoftwareSensor(scheduler, peripheralOf(config), parent),
      config_(std::move(config)),
      model_(config_.seed, config_.physiology) {
  // The drift phase comes from a generator seeded from the config seed, so the same seed always
  // gives the same phase.
  SimRandom r(config_.seed * 11 + 7);
  driftPhase_ = r.uniform(0, 2.0 * std::numbers::pi);
  if (config_.dropConnectionAt) {
    // The drop time is in model seconds since creation; max() turns a time already passed into an
    // immediate drop. Example: dropConnectionAt 12.5 gives a 12500 ms delay.
    const auto delay = static_cast<std::int64_t>(
        std::llround(std::max(0.0, *config_.dropConnectionAt - modelTimeSeconds()) * 1000.0));
    QPointer<SimulatedSensor> self(this);
    // Both the QPointer and the destructor's cancel keep the callback away from a destroyed
    // sensor.
    dropTimer_ = scheduler.after(Scheduler::Duration(delay), [self]() {
      if (self) self->dropUntil(self->config_.dropReturnAt);
    });
  }
}

SimulatedSensor::~SimulatedSensor() {
  scheduler().cancel(dropTimer_);
}

double SimulatedSensor::rateAt(double t) const {
  const double rate =
      config_.frameRate +
      config_.rateDrift *
          std::sin(2.0 * std::numbers::pi * t / config_.rateDriftPeriodSeconds + driftPhase_);
  // The floor of one frame per second keeps the 1/rateAt step in produceFrames finite. Example:
  // frameRate 50 with rateDrift 60 could dip to -10 and is raised to 1.
  return std::max(1.0, rate);
}

double SimulatedSensor::batteryPercentAt(double t) const {
  // Example: starting at 95 and draining 6 per hour, t = 1800 s gives 92 percent.
  return std::clamp(config_.batteryStartPercent - config_.batteryDrainPercentPerHour * t / 3600.0,
                    0.0, 100.0);
}

void SimulatedSensor::dropUntil(std::optional<double> returnAt) {
  // With no return time, infinity keeps inReach() false for good.
  outOfReachUntil_ = returnAt.value_or(std::numeric_limits<double>::infinity());
  dropConnection(QStringLiteral("Connection lost (simulated)"));
}

bool SimulatedSensor::inReach() const {
  return !outOfReachUntil_ || modelTimeSeconds() >= *outOfReachUntil_;
}

std::optional<QString> SimulatedSensor::refuseConnection() {
  // Like a radio that hears nothing: the attempt runs its course, then fails.
  if (!inReach()) return QStringLiteral("Device out of reach (simulated)");
  // Post-increment: with failConnectAttempts 2, attempts 0 and 1 fail and the third succeeds.
  if (connectAttempts_++ < config_.failConnectAttempts) {
    return QStringLiteral("Connection failed (simulated)");
  }
  return std::nullopt;
}

void SimulatedSensor::onConnected(double now) {
  // The first battery frame is due one second after connecting.
  nextBatteryAt_ = now + 1.0;
}

void SimulatedSensor::onPpgEnabledChanged(bool enabled, double now) {
  if (enabled) nextSampleAt_ = now;  // no backlog from the time it was off
}

void SimulatedSensor::produceFrames(double now, QList<QByteArray>& out) {
  if (ppgEnabled() && !streamingStopped_) {
    const double scale = brightness() / 255.0;
    // Catch-up loop: every sample whose time has come is sent, so at 50 frames per second a 40 ms
    // burst carries about two frames.
    while (nextSampleAt_ <= now) {
      // Checking each sample's own time makes data end exactly at stopStreamingAt, and the flag
      // keeps it stopped until resumeStreaming().
      if (config_.stopStreamingAt && nextSampleAt_ >= *config_.stopStreamingAt) {
        streamingStopped_ = true;
        break;
      }
      const ModelSample m = model_.sample(nextSampleAt_, scale);
      // The model value is rounded and clamped into the 16-bit range before encoding.
      const auto ppg = static_cast<std::uint16_t>(std::clamp(std::lround(m.ppg), 0L, 65535L));
      QByteArray frame = encodeDataFrame(ppg, m.acc, m.gyro, m.mag);
      // With a limit of zero nothing is recorded; otherwise only the newest historyLimit samples
      // are kept.
      if (config_.historyLimit > 0) {
        history_.push_back(SentSample{nextSampleAt_, m, ppg, frame});
        while (history_.size() > config_.historyLimit) history_.pop_front();
      }
      out.append(std::move(frame));
      ++dataFramesSent_;
      nextSampleAt_ += 1.0 / rateAt(nextSampleAt_);
    }
  }
  if (now >= nextBatteryAt_) {
    const double level = batteryPercentAt(now);
    // Second battery value: the cell voltage in millivolts, as fuel gauges report it.
    const auto millivolts = static_cast<std::uint16_t>(std::lround(3300.0 + 9.0 * level));
    out.append(encodeBatteryFrame(static_cast<std::uint8_t>(std::lround(level)), millivolts));
    ++batteryFramesSent_;
    while (nextBatteryAt_ <= now) nextBatteryAt_ += config_.batteryPeriodSeconds;
  }
}
