/*
 * Simulates a wrist sensor's PPG and inertial readings. scheduledHeartRate gives a target rate,
 * which PpgModel turns into a lazily grown list of beat times with per-beat amplitudes. pulseAt
 * sums a wave for each nearby beat, and sample adds respiration, drift, motion artifacts and noise
 * to it. Beat timing and sample noise come from separate SimRandom streams derived from one seed,
 * so the same seed and parameters give the same signal.
 */
#include "bluetooth/ppg_model.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace {
constexpr double kTwoPi = 2.0 * std::numbers::pi;
}

// Linear between points, held flat before the first and after the last, and 72 with no schedule:
// {(0,60),(10,80)} at t=5 gives 70.
double scheduledHeartRate(const std::vector<HrPoint>& schedule, double t) {
  if (schedule.empty()) return 72.0;
  if (t < schedule.front().seconds) return schedule.front().bpm;
  for (std::size_t i = 1; i < schedule.size(); ++i) {
    const HrPoint& a = schedule[i - 1];
    const HrPoint& b = schedule[i];
    if (t < b.seconds) {
      const double span = b.seconds - a.seconds;
      return span <= 0 ? b.bpm : a.bpm + (b.bpm - a.bpm) * (t - a.seconds) / span;
    }
  }
  return schedule.back().bpm;
}

std::uint64_t SimRandom::next() {
  // splitmix64
  std::uint64_t z = (state_ += 0x9E3779B97F4A7C15ull);
  z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
  z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
  return z ^ (z >> 31);
}

double SimRandom::uniform() {
  // The top 53 bits scaled by 2^-53 give a value in [0,1).
  return static_cast<double>(next() >> 11) * 0x1.0p-53;
}

double SimRandom::gaussian() {
  // Box-Muller; one value per call keeps the number of draws per sample fixed.
  const double u1 = 1.0 - uniform();
  const double u2 = uniform();
  return std::sqrt(-2.0 * std::log(u1)) * std::cos(kTwoPi * u2);
}

PpgModel::PpgModel(std::uint64_t seed, PhysiologyParams params)
    : params_(std::move(params)), beatRandom_(seed * 3 + 1), noiseRandom_(seed * 3 + 2) {
  SimRandom phases(seed * 3 + 3);
  respPhase_ = phases.uniform(0, kTwoPi);
  driftPhase1_ = phases.uniform(0, kTwoPi);
  driftPhase2_ = phases.uniform(0, kTwoPi);
  for (double& p : motionPhase_) p = phases.uniform(0, kTwoPi);
  // The wrist rests a little tilted; |g| = 9.81.
  const double tiltX = phases.uniform(-0.15, 0.15), tiltY = phases.uniform(-0.15, 0.15);
  // The z part makes sin²x + sin²y + z² = 1, so the vector has length 9.81; max keeps the root's
  // argument non-negative.
  gravity_ = {9.81 * std::sin(tiltX), 9.81 * std::sin(tiltY),
              9.81 * std::sqrt(std::max(0.0, 1.0 - std::sin(tiltX) * std::sin(tiltX) -
                                                 std::sin(tiltY) * std::sin(tiltY)))};
  const double firstInterval = 60.0 / scheduledHeartRate(params_.hrSchedule, 0.0);
  // The first beat falls at a random point within one interval of the rate at t=0, so different
  // seeds give different beat phases.
  beats_.push_back(beatRandom_.uniform(0.0, firstInterval));
  beatAmplitude_.push_back(1.0);
}

void PpgModel::extendBeatsTo(double t) {
  // Appends until the last beat lies beyond t. Beats are only ever appended, so their sequence
  // does not depend on the order of queries.
  while (beats_.back() <= t) {
    const double last = beats_.back();
    const double hr = std::clamp(scheduledHeartRate(params_.hrSchedule, last), 25.0, 240.0);
    const double resp = 1.0 + params_.respiratoryModulation *
                                  std::sin(kTwoPi * params_.respirationHz * last + respPhase_);
    const double variation = 1.0 + params_.beatVariability * beatRandom_.gaussian();
    // For example, 60 bpm with no modulation or variation gives 1 s. The clamp keeps every
    // interval within 0.25-2.5 s.
    const double interval = std::clamp(60.0 / hr * resp * variation, 0.25, 2.5);
    beats_.push_back(last + interval);
    beatAmplitude_.push_back(1.0 + 0.05 * beatRandom_.gaussian());
  }
}

std::vector<double> PpgModel::beatTimes(double from, double to) {
  extendBeatsTo(to);
  std::vector<double> out;
  for (double b : beats_) {
    // Half-open window [from, to).
    if (b >= from && b < to) out.push_back(b);
  }
  return out;
}

double PpgModel::heartRateAt(double t) {
  extendBeatsTo(t);
  const auto after = std::upper_bound(beats_.begin(), beats_.end(), t);
  if (after == beats_.begin()) return 60.0 / (beats_[1] - beats_[0]);
  // The rate of the interval containing t: beats at 10.0 and 10.8 give 75 bpm for t=10.5.
  return 60.0 / (*after - *(after - 1));
}

double PpgModel::motionAt(double t) const {
  double level = 0;
  for (const MotionEpisode& m : params_.motion) {
    if (t < m.startSeconds - 0.5 || t > m.endSeconds + 0.5) continue;
    // Each episode ramps over one second centred on its edges: start 10 gives half intensity at
    // t=10 and full intensity from 10.5. Overlapping episodes take the larger level.
    const double in = std::clamp((t - m.startSeconds + 0.5) / 1.0, 0.0, 1.0);
    const double out = std::clamp((m.endSeconds + 0.5 - t) / 1.0, 0.0, 1.0);
    level = std::max(level, m.intensity * std::min(in, out));
  }
  return level;
}

double PpgModel::pulseAt(double t) {
  // Looking 2 s ahead guarantees that each beat in the window below has a successor from which to
  // take its interval.
  extendBeatsTo(t + 2.0);
  // Waves of the beats around t: a fast systolic rise, a slower fall, a diastolic wave.
  double sum = 0;
  auto it = std::lower_bound(beats_.begin(), beats_.end(), t - 1.5);
  for (; it != beats_.end() && *it < t + 0.5; ++it) {
    const std::size_t i = static_cast<std::size_t>(it - beats_.begin());
    const double interval = i + 1 < beats_.size() ? beats_[i + 1] - beats_[i] : 1.0;
    const double s = std::sqrt(std::clamp(interval, 0.25, 2.5));
    const double tau = t - *it;
    // The wave is narrower before the beat than after, so the rise is faster than the fall. s =
    // sqrt(interval) widens the wave of slow beats.
    const double sigma = tau < 0 ? 0.055 * s : 0.11 * s;
    const double systolic = std::exp(-0.5 * (tau / sigma) * (tau / sigma));
    const double d = (tau - 0.3 * s) / (0.09 * s);
    const double diastolic = 0.3 * std::exp(-0.5 * d * d);
    // The runoff: blood volume falls through the whole diastole down to the next foot, so a
    // slow beat has no flat stretch at the foot level.
    const double run = std::clamp(tau / std::max(interval - 0.12, 0.1), 0.0, 1.0);
    // At tau=0 the systolic and runoff terms sum to about 1.3 times the beat amplitude.
    const double runoff = tau < 0 ? 0.3 * systolic : 0.3 * (1.0 - run) * (1.0 - run);
    sum += beatAmplitude_[i] * (systolic + diastolic + runoff);
  }
  return sum;
}

ModelSample PpgModel::sample(double t, double brightness) {
  const double a = params_.ppgAmplitude;
  const double resp = std::sin(kTwoPi * params_.respirationHz * t + respPhase_);
  const double drift = 0.8 * std::sin(kTwoPi * 0.011 * t + driftPhase1_) +
                       0.4 * std::sin(kTwoPi * 0.037 * t + driftPhase2_);
  const double m = motionAt(t);
  const double* ph = motionPhase_;
  const Vec3 shake{std::sin(kTwoPi * 1.7 * t + ph[0]), std::sin(kTwoPi * 2.3 * t + ph[1]),
                   0.6 * std::sin(kTwoPi * 1.1 * t + ph[2])};
  const double artifact =
      0.7 * std::sin(kTwoPi * 1.7 * t + ph[0]) + 0.5 * std::sin(kTwoPi * 0.9 * t + ph[3]);

  // Fixed number of draws per sample, whatever the state.
  double n[11];
  for (double& v : n) v = noiseRandom_.gaussian();

  ModelSample out;
  const double optical = params_.ppgBaseline + a * (1.0 + 0.1 * resp) * pulseAt(t) +
                         0.2 * a * resp + a * drift + m * a * (1.2 * artifact + 0.2 * n[10]);
  out.ppg = brightness * optical + params_.noiseCounts * n[0];
  for (int k = 0; k < 3; ++k) {
    // n[4..6] feed both the accelerometer's motion noise and the gyroscope noise.
    out.acc[k] = gravity_[k] + 0.03 * n[1 + k] + m * (3.0 * shake[k] + 0.8 * n[4 + k]);
    // Each gyroscope axis follows the shake of the next axis.
    out.gyro[k] = 0.3 * n[4 + k] + m * 60.0 * shake[(k + 1) % 3];
  }
  const Vec3 earth{22.0, -4.0, 41.0};
  // A fixed field, plus noise and motion.
  for (int k = 0; k < 3; ++k) out.mag[k] = earth[k] + 0.3 * n[7 + k] + m * 5.0 * shake[k];
  return out;
}
