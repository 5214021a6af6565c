#pragma once
// Coarse heart rate of a detrended PPG window by template matching: the window is compared
// with unit sines of 50..240 beats per minute (step 10) at four phases, using a dynamic time
// warping distance limited to a band around the diagonal; the closest sine's rate wins.

#include <span>

namespace dtw {

inline constexpr int kMinBpm = 50;
inline constexpr int kMaxBpm = 240;
inline constexpr int kBpmStep = 10;
inline constexpr double kSampleRate = 50.0;  // the window is taken to be sampled at 50 Hz

// DTW distance of s (length n) and t (length m) over the band |i - j| <= w, with absolute
// differences as costs. Cells outside the band are +infinity, so the result is +infinity
// when the band never reaches (n, m); any NaN cost inside the band makes it NaN. Keeps two
// rows of the table, with the same result as the full table.
double _dtwDistanceWindowed(std::span<const double> s, std::span<const double> t, int w);

}  // namespace dtw

// One of 50, 60, ..., 240. Ties keep the lower rate, then the earlier phase; a window with a
// NaN (no distance wins) or an empty window gives 50.
int estimateBpmByDTW(std::span<const double> signal);
