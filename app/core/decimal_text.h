#pragma once
// QString face of the program's one rounding helper (algorithm/decimal.h).

#include <QString>

#include "algorithm/decimal.h"

inline QString fixedText(double value, int decimals) {
  return QString::fromStdString(decimal::formatFixed(value, decimals));
}
