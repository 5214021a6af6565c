#include "algorithm/estimateDtw.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstddef>
#include <limits>
#include <numbers>
#include <vector>

#include "algorithm/decimal.h"

namespace {

constexpr double kInf = std::numeric_limits<double>::infinity();
constexpr int kRates = (dtw::kMaxBpm - dtw::kMinBpm) / dtw::kBpmStep + 1;  // 20
constexpr int kPhases = 4;
constexpr int kTemplates = kRates * kPhases;  // 80, in the order the search visits them

// min that lets NaN through, as the distance recurrence is defined.
double minNan(double a, double b) {
  if (std::isnan(a) || std::isnan(b)) return std::numeric_limits<double>::quiet_NaN();
  return b < a ? b : a;
}

// All templates of one window length, stored sample-major (t[j * kTemplates + l]) so the
// distance kernel reads the templates of one sample side by side. Built once per length.
const std::vector<double>& templatesFor(std::size_t n) {
  thread_local std::size_t cachedLength = 0;
  thread_local std::vector<double> cached;
  if (cachedLength != n || cached.empty()) {
    constexpr double pi = std::numbers::pi;
    const std::array<double, kPhases> phases = {0.0, pi / 2, pi, 3 * pi / 2};
    cached.assign(n * kTemplates, 0.0);
    for (int r = 0; r < kRates; ++r) {
      const double bpm = dtw::kMinBpm + r * dtw::kBpmStep;
      for (int p = 0; p < kPhases; ++p) {
        const std::size_t lane = static_cast<std::size_t>(r * kPhases + p);
        for (std::size_t j = 0; j < n; ++j) {
          cached[j * kTemplates + lane] = std::sin(
              bpm / 60 * (2 * pi) * (static_cast<double>(j) / dtw::kSampleRate) + phases[p]);
        }
      }
    }
    cachedLength = n;
  }
  return cached;
}

// Templates evaluated side by side: independent recurrences that the compiler can run in
// vector registers. Each lane does exactly the arithmetic of _dtwDistanceWindowed.
constexpr int kLanes = 80;
static_assert(kTemplates % kLanes == 0);

// Cells lo..hi (band offsets) of one row for kLanes templates; t points at the templates of
// the column at offset lo. The signal has no NaN here, so a plain minimum is exact.
#if defined(__GNUC__) && defined(__x86_64__) && defined(__linux__)
// Wider vectors where the processor has them; the operations per lane are the same.
__attribute__((target_clones("avx", "default")))
#endif
void bandRow(double si, const double* __restrict t, const double* __restrict prev,
             double* __restrict cur, int lo, int hi) {
  for (int o = lo; o <= hi; ++o, t += kTemplates) {
    const double* up = prev + (o + 1) * kLanes;   // D[i-1][j]
    const double* diag = prev + o * kLanes;       // D[i-1][j-1]
    const double* left = cur + (o - 1) * kLanes;  // D[i][j-1]
    double* d = cur + o * kLanes;
    for (int l = 0; l < kLanes; ++l) {
      const double cost = std::fabs(si - t[l]);
      double m = left[l] < up[l] ? left[l] : up[l];
      m = diag[l] < m ? diag[l] : m;
      d[l] = cost + m;
    }
  }
}

// The banded recurrence for kLanes templates of length n = s.size(). Rows are stored
// relative to the band: cell j of row i sits at offset j - i + w + 1, with +infinity guards
// on both sides, so a row is 2w + 3 cells whatever n is.
void dtwLanes(std::span<const double> s, const double* templates, int w,
              std::array<double, kLanes>& out) {
  const int n = static_cast<int>(s.size());
  const int width = 2 * w + 3;
  std::vector<double> prevRow(static_cast<std::size_t>(width) * kLanes, kInf);
  std::vector<double> curRow(static_cast<std::size_t>(width) * kLanes, kInf);
  double* prev = prevRow.data();
  double* cur = curRow.data();
  // Row 0: only D[0][0] = 0, at offset w + 1.
  for (int l = 0; l < kLanes; ++l) prev[(w + 1) * kLanes + l] = 0.0;
  for (int i = 1; i <= n; ++i) {
    const int lo = std::max(1, i - w);
    const int hi = std::min(n, i + w);
    const int base = i - w - 1;  // column at offset 0
    // Offsets outside the band must read as +infinity. The band's first offset never grows
    // from row to row, so cells left of it were never written; its last offset shrinks in
    // the final w rows, where cells of two rows back must be reset.
    if (i + w > n) {
      std::fill(cur + static_cast<std::ptrdiff_t>(hi - base + 1) * kLanes,
                cur + static_cast<std::ptrdiff_t>(width) * kLanes, kInf);
    }
    bandRow(s[static_cast<std::size_t>(i - 1)],
            templates + static_cast<std::ptrdiff_t>(lo - 1) * kTemplates, prev, cur, lo - base,
            hi - base);
    std::swap(prev, cur);
  }
  // D[n][n] sits at offset n - (n - w - 1) = w + 1 of the last row.
  for (int l = 0; l < kLanes; ++l) out[static_cast<std::size_t>(l)] = prev[(w + 1) * kLanes + l];
}

}  // namespace

double dtw::_dtwDistanceWindowed(std::span<const double> s, std::span<const double> t, int w) {
  const int n = static_cast<int>(s.size());
  const int m = static_cast<int>(t.size());
  std::vector<double> prev(static_cast<std::size_t>(m) + 1, kInf);
  std::vector<double> cur(static_cast<std::size_t>(m) + 1, kInf);
  prev[0] = 0.0;
  for (int i = 1; i <= n; ++i) {
    std::fill(cur.begin(), cur.end(), kInf);
    const int lo = std::max(1, i - w);
    const int hi = std::min(m, i + w);
    for (int j = lo; j <= hi; ++j) {
      const auto uj = static_cast<std::size_t>(j);
      const double cost = std::fabs(s[static_cast<std::size_t>(i - 1)] - t[uj - 1]);
      cur[uj] = cost + minNan(minNan(prev[uj], cur[uj - 1]), prev[uj - 1]);
    }
    std::swap(prev, cur);
  }
  return prev[static_cast<std::size_t>(m)];
}

int estimateBpmByDTW(std::span<const double> signal) {
  const std::size_t n = signal.size();
  // NaN makes every distance NaN and none wins; an empty window ties everywhere at 0.
  if (n == 0 || std::any_of(signal.begin(), signal.end(), [](double v) { return std::isnan(v); })) {
    return dtw::kMinBpm;
  }
  const int w = static_cast<int>(decimal::roundTo(static_cast<double>(n) * 0.1, 0));
  const std::vector<double>& templates = templatesFor(n);

  int bestIndex = 0;
  double bestDistance = kInf;
  std::array<double, kLanes> distances{};
  for (int first = 0; first < kTemplates; first += kLanes) {
    dtwLanes(signal, templates.data() + first, w, distances);
    for (int l = 0; l < kLanes; ++l) {
      if (distances[static_cast<std::size_t>(l)] < bestDistance) {
        bestDistance = distances[static_cast<std::size_t>(l)];
        bestIndex = first + l;
      }
    }
  }
  return dtw::kMinBpm + (bestIndex / kPhases) * dtw::kBpmStep;
}
