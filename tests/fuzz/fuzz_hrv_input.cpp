// The `hrv` command's core: any series of intervals (as doubles from the bytes) fed to the
// real-time calculator, every metric written with four decimals.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>

#include "algorithm/decimal.h"
#include "algorithm/hrvCalculator.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  RealTimeHRVCalculator::setDiagnosticSink([](const std::string&) {});
  RealTimeHRVCalculator calculator;
  for (std::size_t at = 0; at + sizeof(double) <= size; at += sizeof(double)) {
    double rr = 0;
    std::memcpy(&rr, data + at, sizeof rr);
    const HRVResult r = calculator.addInterval(rr);
    for (double v : r.toList()) decimal::formatFixed(v, 4);
  }
  return 0;
}
