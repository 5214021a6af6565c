/*
 * Keeps a sliding buffer of RR intervals and turns it into heart-rate-variability metrics each
 * time an interval arrives. addInterval trims the buffer by total seconds and by beat count, then
 * _computeFromRr derives time-domain statistics, a periodogram through a mixed-radix FFT, and
 * ratios built only from the rounded band powers. FFT plans are cached per thread and per length.
 * Each spectrum computation writes one diagnostic line to a process-wide sink, or to stderr when
 * no sink is set.
 */
#include "algorithm/hrvCalculator.h"

#include <charconv>
#include <cmath>
#include <iostream>
#include <limits>
#include <memory>
#include <numbers>
#include <utility>

#include "algorithm/decimal.h"

namespace {

// Marks every metric that cannot be computed from the data at hand.
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

// Band limits in cycles per interval (the sequence counts as one value per second).
constexpr double kVlfLow = 0.0033;
constexpr double kLfLow = 0.04;
constexpr double kHfLow = 0.15;
constexpr double kHfHigh = 0.4;
// Below 3 intervals the time-domain fields are NaN; below 30 no spectrum is computed; below 300
// the VLF band stays 0 and is left out of the total power.
constexpr std::size_t kMinTimeDomain = 3;
constexpr std::size_t kMinSpectrum = 30;
constexpr std::size_t kVlfFrom = 300;

// Function-local static shared by every calculator; setDiagnosticSink replaces it.
RealTimeHRVCalculator::DiagnosticSink& diagnosticSink() {
  static RealTimeHRVCalculator::DiagnosticSink sink;
  return sink;
}

// An empty sink falls back to stderr, one line per call.
void writeDiagnostic(const std::string& line) {
  if (diagnosticSink()) {
    diagnosticSink()(line);
  } else {
    std::cerr << line << '\n';
  }
}

// Shortest text that reads back to the same double, e.g. 0.1 gives "0.1".
std::string shortest(double v) {
  char buf[64];
  auto r = std::to_chars(buf, buf + sizeof buf, v);
  return std::string(buf, r.ptr);
}

// Mixed-radix plan for one length: its radices (small primes first, whatever prime is left
// last) and the N roots of unity.
struct FftPlan {
  // For n >= 2 the radices multiply to n; for n = 1 the list is empty, and transform never reads
  // it.
  std::size_t n = 0;
  std::vector<std::size_t> radices;
  std::vector<double> cosTable;  // cos(2 pi e / N)
  std::vector<double> sinTable;  // -sin(2 pi e / N): the forward transform's sign
};

// Example: 24 gives {4, 2, 3}; 30 gives {2, 3, 5}; 77 gives {7, 11}. The odd trial divisors from 7
// find every factor below the square root, so any remainder above 1 is prime.
FftPlan makePlan(std::size_t n) {
  FftPlan plan;
  plan.n = n;
  std::size_t rest = n;
  for (std::size_t p : {4, 2, 3, 5}) {
    while (rest % p == 0 && rest > 1) {
      plan.radices.push_back(p);
      rest /= p;
    }
  }
  for (std::size_t p = 7; p * p <= rest; p += 2) {
    while (rest % p == 0) {
      plan.radices.push_back(p);
      rest /= p;
    }
  }
  if (rest > 1) plan.radices.push_back(rest);
  plan.cosTable.resize(n);
  plan.sinTable.resize(n);
  for (std::size_t e = 0; e < n; ++e) {
    // The table covers every exponent 0..N-1, so each twiddle W_N^e in transform is a lookup.
    const double angle = 2 * std::numbers::pi * static_cast<double>(e) / static_cast<double>(n);
    plan.cosTable[e] = std::cos(angle);
    plan.sinTable[e] = -std::sin(angle);
  }
  return plan;
}

// Plans are indexed by length. unique_ptr keeps each plan's address fixed when the vector grows,
// so returned references stay valid on this thread.
const FftPlan& planFor(std::size_t n) {
  thread_local std::vector<std::unique_ptr<FftPlan>> plans;
  if (plans.size() <= n) plans.resize(n + 1);
  if (!plans[n]) plans[n] = std::make_unique<FftPlan>(makePlan(n));
  return *plans[n];
}

// Decimation in time: the sub-transforms of the p interleaved subsequences, then one
// radix-p pass combining them with the twiddles of this length.
void transform(const FftPlan& plan, const double* inRe, const double* inIm, std::size_t stride,
               double* outRe, double* outIm, std::size_t n, const std::size_t* radix) {
  // A length-1 transform is the sample itself; this is where recursion on an empty radix list
  // stops.
  if (n == 1) {
    outRe[0] = inRe[0];
    outIm[0] = inIm[0];
    return;
  }
  const std::size_t p = *radix;
  const std::size_t m = n / p;
  // Sub-transform q reads inputs q, q + p, q + 2p, ... (stride times p) and writes its m outputs
  // as the contiguous block starting at q * m, using the next radix.
  for (std::size_t q = 0; q < p; ++q) {
    transform(plan, inRe + q * stride, inIm + q * stride, stride * p, outRe + q * m, outIm + q * m,
              m, radix + 1);
  }
  const std::size_t N = plan.n;
  const std::size_t step = N / n;      // W_n^e = W_N^(e * step)
  const std::size_t rootStep = N / p;  // W_p = W_N^rootStep
  // Twiddled inputs and the p sums of one group; on the stack for the usual small radices.
  constexpr std::size_t kSmall = 32;
  double small[4 * kSmall];
  std::vector<double> large;
  double* scratch = small;
  // Only a prime factor above 32 reaches the heap path.
  if (p > kSmall) {
    large.resize(4 * p);
    scratch = large.data();
  }
  double* twRe = scratch;
  double* twIm = scratch + p;
  double* sumRe = scratch + 2 * p;
  double* sumIm = scratch + 3 * p;
  for (std::size_t k = 0; k < m; ++k) {
    for (std::size_t q = 0; q < p; ++q) {
      const double yr = outRe[q * m + k];
      const double yi = outIm[q * m + k];
      const std::size_t e = q * k * step;  // < p * m * step = N
      const double wr = plan.cosTable[e];
      const double wi = plan.sinTable[e];
      twRe[q] = yr * wr - yi * wi;
      twIm[q] = yr * wi + yi * wr;
      sumRe[q] = 0.0;
      sumIm[q] = 0.0;
    }
    // Output r sums q = 0, 1, ... of tw[q] * W_p^(q r); the p sums advance together so
    // they do not wait on each other.
    for (std::size_t q = 0; q < p; ++q) {
      const std::size_t qStep = q * rootStep;
      std::size_t e = 0;  // q r rootStep mod N
      for (std::size_t r = 0; r < p; ++r) {
        const double wr = plan.cosTable[e];
        const double wi = plan.sinTable[e];
        sumRe[r] += twRe[q] * wr - twIm[q] * wi;
        sumIm[r] += twRe[q] * wi + twIm[q] * wr;
        // qStep < N and e < N, so one subtraction keeps e below N.
        e += qStep;
        if (e >= N) e -= N;
      }
    }
    // Group k read positions q * m + k and writes the same p positions, so the butterfly works in
    // place; all its inputs were copied into tw first.
    for (std::size_t r = 0; r < p; ++r) {
      outRe[k + r * m] = sumRe[r];
      outIm[k + r * m] = sumIm[r];
    }
  }
}

}  // namespace

// Unnormalized forward transform of real input with a zero imaginary part: re[k] sums x[j] cos(2
// pi j k / n), im[k] sums -x[j] sin(...). Empty input gives empty outputs.
void hrv::dft(std::span<const double> x, std::vector<double>& re, std::vector<double>& im) {
  const std::size_t n = x.size();
  re.assign(n, 0.0);
  im.assign(n, 0.0);
  if (n == 0) return;
  const FftPlan& plan = planFor(n);
  const std::vector<double> zeros(n, 0.0);
  transform(plan, x.data(), zeros.data(), 1, re.data(), im.data(), n, plan.radices.data());
}

HRVResult HRVResult::zero() {
  return HRVResult{};
}

// Built through fromList, so each of the kFieldCount entries is NaN.
HRVResult HRVResult::nan() {
  std::array<double, kFieldCount> values;
  values.fill(kNaN);
  return fromList(values);
}

// Index order here must match fromList: avnn is 0 and pr is 26.
std::array<double, HRVResult::kFieldCount> HRVResult::toList() const {
  return {avnn,
          sdnn,
          rmssd,
          sdsd,
          cvnn,
          vlfPower,
          lfPower,
          hfPower,
          totalPower,
          lfHfRatio,
          logLfHf,
          hfLfRatio,
          lfHfTotalRatio,
          lfTotalRatio,
          hfTotalRatio,
          nLf,
          nHf,
          hfnuMinusLfnu,
          sbi,
          vlfLfRatio,
          vlfHfRatio,
          powerSymmetryIndex,
          cab,
          rai,
          ami,
          npi,
          pr};
}

HRVResult HRVResult::fromList(const std::array<double, kFieldCount>& v) {
  HRVResult r;
  r.avnn = v[0];
  r.sdnn = v[1];
  r.rmssd = v[2];
  r.sdsd = v[3];
  r.cvnn = v[4];
  r.vlfPower = v[5];
  r.lfPower = v[6];
  r.hfPower = v[7];
  r.totalPower = v[8];
  r.lfHfRatio = v[9];
  r.logLfHf = v[10];
  r.hfLfRatio = v[11];
  r.lfHfTotalRatio = v[12];
  r.lfTotalRatio = v[13];
  r.hfTotalRatio = v[14];
  r.nLf = v[15];
  r.nHf = v[16];
  r.hfnuMinusLfnu = v[17];
  r.sbi = v[18];
  r.vlfLfRatio = v[19];
  r.vlfHfRatio = v[20];
  r.powerSymmetryIndex = v[21];
  r.cab = v[22];
  r.rai = v[23];
  r.ami = v[24];
  r.npi = v[25];
  r.pr = v[26];
  return r;
}

// Shared by all calculators, since the sink is one static.
void RealTimeHRVCalculator::setDiagnosticSink(DiagnosticSink sink) {
  diagnosticSink() = std::move(sink);
}

// Example with windowSeconds 60: the buffer sums 59.5 s, its first interval is 0.8 s, and 0.9 s is
// added. 60.4 exceeds 60, so the first interval is dropped, leaving 59.6. The newly added interval
// can also be dropped.
HRVResult RealTimeHRVCalculator::addInterval(double rr) {
  rrIntervals_.push_back(rr);
  rrSum_ += rr;
  // The running sum is only ever adjusted, never recomputed: the buffer it describes is
  // exactly the one a run with these intervals had.
  std::size_t drop = 0;
  while (rrSum_ > windowSeconds && drop < rrIntervals_.size()) {
    rrSum_ -= rrIntervals_[drop];
    ++drop;
  }
  // drop never exceeds the size, so the subtraction cannot wrap.
  while (rrIntervals_.size() - drop > static_cast<std::size_t>(maxBeats)) {
    rrSum_ -= rrIntervals_[drop];
    ++drop;
  }
  // All dropped intervals go in one erase.
  rrIntervals_.erase(rrIntervals_.begin(),
                     rrIntervals_.begin() + static_cast<std::ptrdiff_t>(drop));
  return _computeFromRr(rrIntervals_);
}

double RealTimeHRVCalculator::_round4(double x) {
  return decimal::roundTo(x, 4);
}

// Infinite or NaN divisors, zero divisors and NaN numerators give NaN. An infinite numerator over
// a finite nonzero divisor passes through.
double RealTimeHRVCalculator::_safeDiv(double a, double b) {
  if (b == 0.0 || std::isnan(b) || std::isinf(b) || std::isnan(a)) return kNaN;
  return a / b;
}

double RealTimeHRVCalculator::_safePct(double a, double b) {
  if (b == 0.0 || std::isnan(b) || std::isinf(b) || std::isnan(a)) return kNaN;
  return a / b * 100;
}

HRVResult RealTimeHRVCalculator::_computeFromRr(std::span<const double> rrSeconds) {
  const std::size_t n = rrSeconds.size();
  HRVResult r;
  std::vector<double> ms(n);
  for (std::size_t i = 0; i < n; ++i) ms[i] = rrSeconds[i] * 1000;
  double mean = kNaN;
  if (n > 0) {
    double sum = 0.0;
    for (double v : ms) sum += v;
    mean = sum / static_cast<double>(n);
  }

  // Example: 800, 810, 790 ms give mean 800 and sdnn sqrt(200 / 2) = 10. The differences +10 and
  // -20 give rmssd sqrt(500 / 2) = 15.8114 and meanDiff -5, so sdsd is sqrt(450 / 2) = 15 and cvnn
  // 0.0125. Every sum is divided by n - 1, including the n - 1 differences.
  if (n >= kMinTimeDomain) {
    const double denom = static_cast<double>(n - 1);
    double squares = 0.0;
    for (double v : ms) squares += (v - mean) * (v - mean);
    const double sdnn = std::sqrt(squares / denom);
    double diffSquares = 0.0;
    double diffSum = 0.0;
    for (std::size_t i = 0; i + 1 < n; ++i) {
      const double d = ms[i + 1] - ms[i];
      diffSquares += d * d;
      diffSum += d;
    }
    const double rmssd = std::sqrt(diffSquares / denom);
    const double meanDiff = diffSum / denom;
    double diffDev = 0.0;
    for (std::size_t i = 0; i + 1 < n; ++i) {
      const double d = ms[i + 1] - ms[i];
      diffDev += (d - meanDiff) * (d - meanDiff);
    }
    const double sdsd = std::sqrt(diffDev / denom);
    r.avnn = _round4(mean);
    r.sdnn = _round4(sdnn);
    r.rmssd = _round4(rmssd);
    r.sdsd = _round4(sdsd);
    r.cvnn = _round4(sdnn / mean);
  } else {
    r.avnn = r.sdnn = r.rmssd = r.sdsd = r.cvnn = kNaN;
  }

  // Below kMinSpectrum the power fields keep HRVResult's defaults, and the ratios below are taken
  // from those.
  double vlf = 0.0;
  double lf = 0.0;
  double hf = 0.0;
  double total = 0.0;
  if (n >= kMinSpectrum) {
    const bool computeVlf = n >= kVlfFrom;
    // Centers ms in place, so the time-domain statistics above must run first.
    for (double& v : ms) v -= mean;
    std::vector<double> re;
    std::vector<double> im;
    hrv::dft(ms, re, im);
    const double size = static_cast<double>(n);
    // Example with n = 100: LF takes bins 4..14, HF takes 15..39, and the loop breaks at bin 40.
    // Each bin's power is rounded before it is summed, and the sums are rounded again.
    for (std::size_t k = 1; k <= n / 2; ++k) {
      const double f = static_cast<double>(k) / size;
      if (f >= kHfHigh) break;  // bins only rise from here
      const double power = _round4((re[k] * re[k] + im[k] * im[k]) / size);
      if (computeVlf && f >= kVlfLow && f < kLfLow) vlf += power;
      if (f >= kLfLow && f < kHfLow) lf += power;
      if (f >= kHfLow && f < kHfHigh) hf += power;
    }
    total = computeVlf ? vlf + lf + hf : lf + hf;
    r.vlfPower = _round4(vlf);
    r.lfPower = _round4(lf);
    r.hfPower = _round4(hf);
    r.totalPower = _round4(total);
    // One line per spectrum computation, carrying the rounded powers.
    writeDiagnostic("vlf: " + shortest(r.vlfPower) + ", lf: " + shortest(r.lfPower) +
                    ", hf: " + shortest(r.hfPower) + ", total: " + shortest(r.totalPower) +
                    ", computeVlf: " + (computeVlf ? "true" : "false") +
                    ", N: " + std::to_string(n));
  }

  // Everything below comes from the rounded powers.
  const double VLF = r.vlfPower;
  const double LF = r.lfPower;
  const double HF = r.hfPower;
  const double TP = r.totalPower;
  // Example: LF 300, HF 200 and TP 600 give lfHfRatio 1.5, nLf 60, nHf 40, sbi -0.2,
  // powerSymmetryIndex -0.1667, ami 120, pr 0.4 and npi -0.2.
  const double S = LF + HF;
  r.lfHfRatio = _round4(_safeDiv(LF, HF));
  r.hfLfRatio = _round4(_safeDiv(HF, LF));
  // Zero and NaN ratios have no logarithm and give NaN.
  r.logLfHf = r.lfHfRatio > 0 ? _round4(std::log(r.lfHfRatio)) : kNaN;
  r.lfTotalRatio = _round4(_safeDiv(LF, TP));
  r.hfTotalRatio = _round4(_safeDiv(HF, TP));
  r.lfHfTotalRatio = _round4(_safeDiv(S, TP));
  r.nLf = _round4(_safePct(LF, S));
  r.nHf = _round4(_safePct(HF, S));
  r.hfnuMinusLfnu = _round4(r.nHf - r.nLf);
  r.sbi = _round4(_safeDiv(HF - LF, S));
  // rai repeats sbi.
  r.rai = r.sbi;
  r.powerSymmetryIndex = _round4(_safeDiv(HF - LF, TP));
  r.vlfLfRatio = std::isnan(VLF) ? kNaN : _round4(_safeDiv(VLF, LF));
  r.vlfHfRatio = std::isnan(VLF) ? kNaN : _round4(_safeDiv(VLF, HF));
  // Needs both rounded powers strictly positive; otherwise NaN.
  r.cab = HF > 0 && LF > 0 ? _round4(std::log(HF / LF)) : kNaN;
  r.ami = _round4(_safeDiv(LF * HF, S));
  r.npi = _round4(_safeDiv(r.nHf - r.nLf, r.nHf + r.nLf));
  r.pr = _round4(_safeDiv(HF, S));
  return r;
}
