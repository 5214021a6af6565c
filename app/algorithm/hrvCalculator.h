#pragma once
// Heart-rate variability over the last five minutes of beat intervals, recomputed after
// every beat: time-domain statistics, spectral powers taken directly over the interval
// sequence (one value per second, mean removed, no resampling or window), and the ratios
// derived from the rounded powers. Every value is rounded to four decimals.

#include <array>
#include <cstddef>
#include <functional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

struct HRVResult {
  static constexpr std::size_t kFieldCount = 27;

  // Column titles of the HRV file, in the order of toList.
  static constexpr std::array<std::string_view, kFieldCount> kColumnTitles = {
      "AVNN (ms)",
      "SDNN (ms)",
      "RMSSD (ms)",
      "SDSD (ms)",
      "CVNN (ratio)",
      "VLF Power (ms^2)",
      "LF Power (ms^2)",
      "HF Power (ms^2)",
      "Total Power (ms^2)",
      "LF/HF (ratio)",
      "log(LF/HF) (ln)",
      "HF/LF (ratio)",
      "(LF+HF)/TP (ratio)",
      "LF/TP (ratio)",
      "HF/TP (ratio)",
      "nLF (%)",
      "nHF (%)",
      "HFnu-LFnu (norm.)",
      "SBI (ratio)",
      "VLF/LF (ratio)",
      "VLF/HF (ratio)",
      "Power Symmetry Index (ratio)",
      "CAB (ln ratio)",
      "RAI (ratio)",
      "AMI (ms^2)",
      "NPI (ratio)",
      "PR (ratio)",
  };

  double avnn = 0.0;
  double sdnn = 0.0;
  double rmssd = 0.0;
  double sdsd = 0.0;
  double cvnn = 0.0;
  double vlfPower = 0.0;
  double lfPower = 0.0;
  double hfPower = 0.0;
  double totalPower = 0.0;
  double lfHfRatio = 0.0;
  double logLfHf = 0.0;
  double hfLfRatio = 0.0;
  double lfHfTotalRatio = 0.0;
  double lfTotalRatio = 0.0;
  double hfTotalRatio = 0.0;
  double nLf = 0.0;
  double nHf = 0.0;
  double hfnuMinusLfnu = 0.0;
  double sbi = 0.0;
  double vlfLfRatio = 0.0;
  double vlfHfRatio = 0.0;
  double powerSymmetryIndex = 0.0;
  double cab = 0.0;
  double rai = 0.0;  // always the value of sbi
  double ami = 0.0;
  double npi = 0.0;
  double pr = 0.0;

  static HRVResult zero();  // every field 0.0: before the first analysed window
  static HRVResult nan();   // every field NaN: a window not analysed for beats

  std::array<double, kFieldCount> toList() const;
  static HRVResult fromList(const std::array<double, kFieldCount>& values);

  bool operator==(const HRVResult&) const = default;
};

class RealTimeHRVCalculator {
 public:
  static constexpr double windowSeconds = 300.0;
  static constexpr int maxBeats = 300;

  // Appends one interval (seconds), trims the buffer to 300 s and 300 intervals, and
  // returns the metrics of the buffer. No input is rejected: a NaN interval poisons the
  // running sum, after which only the 300-interval limit trims.
  HRVResult addInterval(double rr);

  const std::vector<double>& rrIntervals() const { return rrIntervals_; }  // oldest first
  double rrSum() const { return rrSum_; }

  // The metrics of a buffer of intervals in seconds.
  static HRVResult _computeFromRr(std::span<const double> rrSeconds);

  // x rounded to four decimals, halves away from zero on the exact value; NaN and
  // infinities unchanged, magnitudes of 1e21 or more unrounded, -0.00004 gives -0.0.
  static double _round4(double x);
  // a / b, or NaN when b is 0, NaN or infinite, or a is NaN.
  static double _safeDiv(double a, double b);
  // As _safeDiv, times 100.
  static double _safePct(double a, double b);

  // Every computation with 30 or more intervals writes one diagnostic line with the
  // powers. By default it goes to standard error; an empty function restores that.
  using DiagnosticSink = std::function<void(const std::string&)>;
  static void setDiagnosticSink(DiagnosticSink sink);

 private:
  std::vector<double> rrIntervals_;
  double rrSum_ = 0.0;
};

namespace hrv {

// Discrete Fourier transform X_k = sum_m x_m e^(-2 pi i k m / N) of a real sequence of any
// length (mixed radix; exact up to floating rounding). re and im receive N values.
void dft(std::span<const double> x, std::vector<double>& re, std::vector<double>& im);

}  // namespace hrv
