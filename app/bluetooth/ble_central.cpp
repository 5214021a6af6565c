#include "bluetooth/ble_central.h"

// Turns an adapter state into its enumerator name; values not listed fall through to "unknown".
QString bleAdapterStateName(BleAdapterState state) {
  switch (state) {
    case BleAdapterState::poweredOn:
      return QStringLiteral("poweredOn");
    case BleAdapterState::poweredOff:
      return QStringLiteral("poweredOff");
    case BleAdapterState::unavailable:
      return QStringLiteral("unavailable");
    case BleAdapterState::unknown:
      break;
  }
  return QStringLiteral("unknown");
}
