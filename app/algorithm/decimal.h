#pragma once
// The one rounding rule of the program: fixed N decimals, halves away from zero on the
// exact binary value (0.125 -> "0.13"), "NaN" for NaN. printf rounds halves to even, which
// is not what our files and screens promise.

#include <string>

namespace decimal {

// Fixed-point text with exactly `decimals` digits after the point (none and no point for 0).
// A negative value keeps its sign even when it rounds to zero ("-0.00"); callers that must
// not show it use formatFixedUnsignedZero. Magnitudes >= 1e21 are written unrounded in
// shortest form, infinities as "Infinity" / "-Infinity".
std::string formatFixed(double value, int decimals);

// As formatFixed, but a result that reads as zero is written without a minus sign.
std::string formatFixedUnsignedZero(double value, int decimals);

// The value read back from formatFixed(value, decimals): what files and comparisons use.
double roundTo(double value, int decimals);

}  // namespace decimal
