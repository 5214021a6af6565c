#pragma once
// The recordings a replay sensor streams: CSV files of a time column in seconds, a PPG column
// and optionally three accelerometer columns (m/s²), and their PPG as 16-bit counts.

#include <QString>

#include <cstdint>
#include <vector>

#include "bluetooth/frame_decoder.h"

class QIODevice;

struct ReplayRecording {
  std::vector<double> seconds;
  std::vector<double> ppg;
  std::vector<Vec3> acc;  // empty when the file has no accelerometer columns
};

// Reads "time,ppg[,ax,ay,az]" rows (',' ';' or tab; an optional header line; '#' comments).
// False with a message naming the line on bad input.
bool loadReplayCsv(const QString& path, ReplayRecording* out, QString* error);
// The same from an open device; `name` stands for it in the messages.
bool readReplayCsv(QIODevice& file, const QString& name, ReplayRecording* out, QString* error);

// PPG values as 16-bit counts: kept when they already are whole numbers in 0..65535,
// otherwise mapped linearly from [min, max] onto 0..65535.
struct PpgCounts {
  std::vector<std::uint16_t> counts;
  bool scaled = false;
  double min = 0, max = 0;
};
PpgCounts toPpgCounts(const std::vector<double>& ppg);
