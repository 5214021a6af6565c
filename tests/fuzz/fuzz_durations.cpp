// Duration texts: reading any text, and writing any number of seconds.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <stdexcept>

#include "utils.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const QString text =
      QString::fromUtf8(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
  try {
    const std::chrono::seconds d = stringToDuration(text);
    if (d.count() < 0) std::abort();
    // What it reads, it writes back to a text that reads the same (while microseconds fit).
    if (d.count() < INT64_MAX / 1000000) {
      if (stringToDuration(durationToString(d)) != d) std::abort();
    }
  } catch (const std::invalid_argument&) {
  }
  if (size >= sizeof(double)) {
    double seconds = 0;
    std::memcpy(&seconds, data, sizeof seconds);
    durationToStringWithComma(seconds);
  }
  return 0;
}
