// The replay sensor's CSV reader on any bytes: it either refuses them with a message or gives
// a recording the sensor can stream (rows in time order, finite numbers, one count per row).
#include <QBuffer>

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "bluetooth/replay_csv.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  QByteArray bytes(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
  QBuffer in(&bytes);
  in.open(QIODevice::ReadOnly | QIODevice::Text);
  ReplayRecording r;
  QString error;
  if (!readReplayCsv(in, QStringLiteral("input"), &r, &error)) {
    if (error.isEmpty()) std::abort();
    return 0;
  }
  const std::size_t rows = r.seconds.size();
  if (rows == 0 || r.ppg.size() != rows) std::abort();
  if (!r.acc.empty() && r.acc.size() != rows) std::abort();
  for (std::size_t i = 0; i < rows; ++i) {
    if (!std::isfinite(r.seconds[i]) || !std::isfinite(r.ppg[i])) std::abort();
    if (i > 0 && r.seconds[i] < r.seconds[i - 1]) std::abort();
  }
  const PpgCounts counts = toPpgCounts(r.ppg);
  if (counts.counts.size() != rows) std::abort();
  // Scaled counts span the whole range: the lowest value at 0, the highest at 65535.
  if (counts.scaled && counts.max > counts.min) {
    for (std::size_t i = 0; i < rows; ++i) {
      if (r.ppg[i] == counts.min && counts.counts[i] != 0) std::abort();
      if (r.ppg[i] == counts.max && counts.counts[i] != 65535) std::abort();
    }
  }
  return 0;
}
