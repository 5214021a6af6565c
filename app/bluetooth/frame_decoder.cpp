/*
 * Turns 20-byte notifications of the data characteristic into decoded frames, reading
 * little-endian 16-bit fields and widening binary16 values to doubles.
 */
#include "bluetooth/frame_decoder.h"

#include <bit>

double float16To32(std::uint16_t h) {
  const std::uint32_t sign = static_cast<std::uint32_t>(h & 0x8000u) << 16;
  std::uint32_t e = (h >> 10) & 0x1Fu;
  std::uint32_t f = h & 0x3FFu;
  std::uint32_t bits;
  if (e == 0) {
    if (f == 0) {
      bits = sign;
    } else {
      // Half subnormal: a normal single; shift the fraction up until its leading 1 is implicit.
      int exp = 113;  // 127 - 15 + 1
      // For example, 0x0001 shifts ten times, ending with exp 103 and fraction 0, which gives
      // 2^-24.
      while ((f & 0x400u) == 0) {
        f <<= 1;
        --exp;
      }
      f &= 0x3FFu;
      bits = sign | (static_cast<std::uint32_t>(exp) << 23) | (f << 13);
    }
  } else if (e == 31) {
    // Infinity or NaN keeps its fraction, so a NaN stays NaN.
    bits = sign | 0x7F800000u | (f << 13);
  } else {
    // The bias moves from 15 to 127: 0x3C00 has e=15 and f=0, giving 127<<23, which is 1.0.
    bits = sign | ((e + 112) << 23) | (f << 13);
  }
  return static_cast<double>(std::bit_cast<float>(bits));
}

namespace {
std::uint16_t le16(const QByteArray& v, int offset) {
  return static_cast<std::uint16_t>(static_cast<std::uint8_t>(v[offset]) |
                                    (static_cast<std::uint8_t>(v[offset + 1]) << 8));
}
}  // namespace

DecodedFrame decodeFrame(const QString& characteristicUuid, const QByteArray& value) {
  DecodedFrame out;
  // Only the data characteristic is decoded, and the UUID comparison ignores case.
  if (characteristicUuid.toLower() != QLatin1String(kDataCharacteristicUuid)) return out;
  if (value.size() < 20) return out;
  if (value.startsWith("BATT")) {
    BatteryFrame b;
    b.level = static_cast<double>(std::min<int>(static_cast<std::uint8_t>(value[6]), 100));
    b.status = static_cast<double>(le16(value, 8));
    out.battery = b;
    return out;
  }
  DataFrame d;
  d.ppg = static_cast<double>(le16(value, 0));
  // Offsets: acc at 2, 4, 6; gyro at 8, 10, 12; mag at 14, 16, 18, so the last value ends exactly
  // at byte 20.
  for (int i = 0; i < 3; ++i) {
    d.acc[i] = float16To32(le16(value, 2 + 2 * i));
    d.gyro[i] = float16To32(le16(value, 8 + 2 * i));
    d.mag[i] = float16To32(le16(value, 14 + 2 * i));
  }
  out.data = d;
  return out;
}
