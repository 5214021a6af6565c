#include "algorithm/decimal.h"

#include <array>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <system_error>

namespace decimal {
namespace {

// Adds one unit in the last place of a non-negative decimal text "ddd.ddd".
void incrementLastDigit(std::string& s) {
  int i = static_cast<int>(s.size()) - 1;
  while (i >= 0) {
    if (s[i] == '.') {
      --i;
      continue;
    }
    if (s[i] == '9') {
      s[i] = '0';
      --i;
    } else {
      ++s[i];
      return;
    }
  }
  s.insert(s.begin(), '1');
}

std::string toChars(double v, int precision) {
  // A double has at most 1074 fractional digits and 309 integral ones.
  std::array<char, 1500> buf;
  auto r =
      std::to_chars(buf.data(), buf.data() + buf.size(), v, std::chars_format::fixed, precision);
  return std::string(buf.data(), r.ptr);
}

}  // namespace

std::string formatFixed(double value, int decimals) {
  if (std::isnan(value)) return "NaN";
  if (std::isinf(value)) return value < 0 ? "-Infinity" : "Infinity";
  if (decimals < 0) decimals = 0;
  const bool negative = std::signbit(value);
  const double a = std::fabs(value);
  if (a >= 1e21) {
    char buf[64];
    auto r = std::to_chars(buf, buf + sizeof buf, value);
    return std::string(buf, r.ptr);
  }
  // Correctly rounded text; it differs from half-away-from-zero only on an exact tie, where
  // the digit after the last kept one is 5 followed by nothing but zeros in the exact value.
  std::string out = toChars(a, decimals);
  std::string longer = toChars(a, decimals + 1);
  if (longer.back() == '5') {
    std::string exact = toChars(a, 1074);
    const std::size_t point = exact.find('.');
    const std::size_t tieDigit = point + 1 + static_cast<std::size_t>(decimals);
    bool tie = exact[tieDigit] == '5';
    for (std::size_t i = tieDigit + 1; tie && i < exact.size(); ++i) tie = exact[i] == '0';
    if (tie) {
      out = exact.substr(0, decimals == 0 ? point : tieDigit);
      incrementLastDigit(out);
    }
  }
  return negative ? "-" + out : out;
}

std::string formatFixedUnsignedZero(double value, int decimals) {
  std::string s = formatFixed(value, decimals);
  if (!s.empty() && s[0] == '-' && s.find_first_not_of("0.", 1) == std::string::npos) {
    s.erase(0, 1);
  }
  return s;
}

double roundTo(double value, int decimals) {
  // Fast path, same result as reading the text back. While |value * 10^d| < 2^40 every
  // half (k + 0.5) is a double, and rounding the product to a double is monotonic, so the
  // product lies on the same side of each half as the exact scaled value unless it lands on
  // one. The integer q it rounds to is then the text's digits, and q / 10^d (10^d exact) is
  // the double nearest to that decimal, which is what reading the text back gives.
  static constexpr double kScale[] = {1e0, 1e1, 1e2, 1e3, 1e4, 1e5, 1e6, 1e7, 1e8};
  if (decimals >= 0 && decimals <= 8) {
    const double scale = kScale[decimals];
    const double p = value * scale;
    if (std::fabs(p) < 0x1p40) {
      const double whole = std::floor(p);
      const double fraction = p - whole;  // exact
      if (fraction != 0.5) {
        const double q = fraction > 0.5 ? whole + 1 : whole;
        // The text of a negative value that rounds to zero reads "-0.00".
        if (q == 0) return std::signbit(value) ? -0.0 : 0.0;
        return q / scale;
      }
    }
  }
  if (std::isnan(value) || std::isinf(value)) return value;
  const std::string s = formatFixed(value, decimals);
  double out = 0;
  std::from_chars(s.data(), s.data() + s.size(), out);
  return out;
}

}  // namespace decimal
