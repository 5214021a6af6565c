/*
 * Builds the byte layouts that decodeFrame reads, rounding floats to binary16 with
 * round-to-nearest-even and writing 16-bit fields little-endian.
 */
#include "bluetooth/frame_encoder.h"

#include <bit>

std::uint16_t float32To16(float value) {
  const std::uint32_t x = std::bit_cast<std::uint32_t>(value);
  const std::uint16_t sign = static_cast<std::uint16_t>((x >> 16) & 0x8000u);
  const std::uint32_t exp = (x >> 23) & 0xFFu;
  std::uint32_t mant = x & 0x7FFFFFu;
  if (exp == 0xFF) {  // infinity or NaN (keep NaN quiet and non-zero)
    return static_cast<std::uint16_t>(sign | 0x7C00u | (mant ? 0x200u | (mant >> 13) : 0u));
  }
  // Rebias from 127 to 15: 1.0f has exp 127, so e=15 and the result is 15<<10 = 0x3C00.
  const int e = static_cast<int>(exp) - 127 + 15;
  if (e >= 31) return static_cast<std::uint16_t>(sign | 0x7C00u);
  if (e <= 0) {
    if (e < -10) return sign;  // below half the smallest subnormal
    mant |= 0x800000u;         // make the implicit 1 explicit
    // For example, 2^-24 has e=-9 and shift 23, which leaves half=1, the smallest subnormal
    // 0x0001.
    const int shift = 14 - e;
    std::uint32_t half = mant >> shift;
    const std::uint32_t rest = mant & ((1u << shift) - 1u);
    const std::uint32_t halfway = 1u << (shift - 1);
    if (rest > halfway || (rest == halfway && (half & 1u))) ++half;
    return static_cast<std::uint16_t>(sign | half);
  }
  std::uint32_t half = (static_cast<std::uint32_t>(e) << 10) | (mant >> 13);
  const std::uint32_t rest = mant & 0x1FFFu;
  // A carry out of the fraction correctly bumps the exponent (up to infinity).
  if (rest > 0x1000u || (rest == 0x1000u && (half & 1u))) ++half;
  return static_cast<std::uint16_t>(sign | half);
}

namespace {
void appendLe16(QByteArray& out, std::uint16_t v) {
  out.append(static_cast<char>(v & 0xFF));
  out.append(static_cast<char>(v >> 8));
}
}  // namespace

QByteArray encodeDataFrame(std::uint16_t ppg, const Vec3& acc, const Vec3& gyro, const Vec3& mag) {
  QByteArray out;
  out.reserve(20);
  // Two bytes of PPG plus nine 2-byte values make the 20 bytes the decoder requires.
  appendLe16(out, ppg);
  for (const Vec3* v : {&acc, &gyro, &mag}) {
    for (double c : *v) appendLe16(out, float32To16(static_cast<float>(c)));
  }
  return out;
}

QByteArray encodeBatteryFrame(std::uint8_t levelPercent, std::uint16_t status) {
  // 4 + 2 + 1 + 1 + 2 + 10 = 20 bytes, with the level at byte 6 and the status at bytes 8-9.
  QByteArray out("BATT", 4);
  out.append(2, '\0');
  out.append(static_cast<char>(levelPercent));
  out.append('\0');
  appendLe16(out, status);
  out.append(10, '\0');
  return out;
}
