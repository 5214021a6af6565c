#pragma once
// Physiological model behind the simulated sensor: a PPG made of per-beat systolic and
// diastolic waves on a beat train that follows a heart-rate schedule, with beat-to-beat
// variability, respiratory modulation, baseline drift, sensor noise and motion episodes that
// shake the IMU and disturb the PPG. Its beat times are the ground truth for tests and tools.

#include <cstdint>
#include <vector>

#include "bluetooth/frame_decoder.h"

// Heart rate `bpm` at `seconds`; between points the rate ramps linearly, two points at the
// same time make a step, and the first and last rates hold before and after.
struct HrPoint {
  double seconds = 0;
  double bpm = 72;
};

struct MotionEpisode {
  double startSeconds = 0;
  double endSeconds = 0;
  double intensity = 1.0;  // 1: brisk arm movement
};

struct PhysiologyParams {
  std::vector<HrPoint> hrSchedule{{0.0, 72.0}};
  double beatVariability = 0.02;        // standard deviation of a beat interval, relative
  double respirationHz = 0.25;          // 15 breaths per minute
  double respiratoryModulation = 0.04;  // relative swing of the beat interval over a breath
  std::vector<MotionEpisode> motion;
  double ppgBaseline = 30000;  // counts at full brightness
  double ppgAmplitude = 3000;  // pulse height in counts at full brightness
  double noiseCounts = 15;     // standard deviation of the sensor noise
};

double scheduledHeartRate(const std::vector<HrPoint>& schedule, double seconds);

// Small, fully specified generator so the same seed gives the same numbers everywhere
// (the standard distributions are not specified bit for bit).
class SimRandom {
 public:
  explicit SimRandom(std::uint64_t seed) : state_(seed) {}
  std::uint64_t next();
  double uniform();   // [0, 1)
  double gaussian();  // mean 0, standard deviation 1
  double uniform(double lo, double hi) { return lo + (hi - lo) * uniform(); }

 private:
  std::uint64_t state_;
};

struct ModelSample {
  double ppg = 0;  // counts, not yet rounded or clamped
  Vec3 acc{}, gyro{}, mag{};
};

class PpgModel {
 public:
  PpgModel(std::uint64_t seed, PhysiologyParams params);

  // The sensor reading at `seconds` (model time), for an LED brightness scale of 0..1.
  // Consecutive calls must not go back in time; noise is drawn per call.
  ModelSample sample(double seconds, double brightnessScale);

  // Ground truth. Beat times are the systolic peaks.
  std::vector<double> beatTimes(double fromSeconds, double toSeconds);
  // 60 / the beat interval that contains `seconds`.
  double heartRateAt(double seconds);
  double scheduledHeartRateAt(double seconds) const {
    return scheduledHeartRate(params_.hrSchedule, seconds);
  }
  // 0 outside motion episodes, ramping in and out over half a second.
  double motionAt(double seconds) const;
  const PhysiologyParams& params() const { return params_; }

 private:
  void extendBeatsTo(double seconds);
  double pulseAt(double seconds);

  PhysiologyParams params_;
  SimRandom beatRandom_;
  SimRandom noiseRandom_;
  std::vector<double> beats_;
  std::vector<double> beatAmplitude_;
  double respPhase_, driftPhase1_, driftPhase2_;
  double motionPhase_[5];
  Vec3 gravity_;
};
