/*
 * Answers permission requests without asking the system. Each request is stored in a
 * function-local list, which lastPermissionRequest copies out, and every entry is answered as
 * granted.
 */
#include "view/permissions.h"

namespace {
QList<AppPermission>& lastRequest() {
  static QList<AppPermission> last;
  return last;
}
}  // namespace

QString permissionName(AppPermission p) {
  switch (p) {
    case AppPermission::bluetoothScan:
      return QStringLiteral("bluetoothScan");
    case AppPermission::bluetoothConnect:
      return QStringLiteral("bluetoothConnect");
    case AppPermission::bluetoothAdvertise:
      return QStringLiteral("bluetoothAdvertise");
    case AppPermission::bluetooth:
      return QStringLiteral("bluetooth");
    case AppPermission::location:
      return QStringLiteral("location");
  }
  // Reached only for a value outside the listed enumerators, and gives an empty string.
  return {};
}

QList<PermissionStatus> requestPermissions(const QList<AppPermission>& permissions) {
  lastRequest() = permissions;
  // One granted status per requested permission; an empty request gives an empty list.
  return QList<PermissionStatus>(permissions.size(), PermissionStatus::granted);
}

QList<AppPermission> lastPermissionRequest() {
  return lastRequest();
}
