#pragma once
// Connection state of the sensor link as screens and diagnostic lines see it.

#include <QMetaType>
#include <QString>

enum class BleConnectStatus { connected, disconnected };

// "BleConnectStatus.connected" / "BleConnectStatus.disconnected".
QString bleConnectStatusText(BleConnectStatus status);

Q_DECLARE_METATYPE(BleConnectStatus)
