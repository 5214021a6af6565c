/*
 * Maps the connection status to the fixed texts used in diagnostic lines.
 */
#include "bluetooth/ble_status.h"

QString bleConnectStatusText(BleConnectStatus status) {
  return status == BleConnectStatus::connected ? QStringLiteral("BleConnectStatus.connected")
                                               : QStringLiteral("BleConnectStatus.disconnected");
}
