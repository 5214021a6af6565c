#pragma once
// The permission service the device search asks before scanning. Desktop systems grant
// Bluetooth and location to the running program without a prompt, so the request is
// recorded and answered "granted"; the screen does not look at the answers anyway.

#include <QList>
#include <QString>

enum class AppPermission {
  bluetoothScan,
  bluetoothConnect,
  bluetoothAdvertise,
  bluetooth,
  location
};
enum class PermissionStatus { granted, denied };

QString permissionName(AppPermission permission);
QList<PermissionStatus> requestPermissions(const QList<AppPermission>& permissions);
// What was last requested (tests).
QList<AppPermission> lastPermissionRequest();
