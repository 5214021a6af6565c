#pragma once
// The sensor's GATT layout, as lower-case 128-bit texts.

#include "bluetooth/frame_decoder.h"

inline constexpr char kUartServiceUuid[] = "6e400001-b5a3-f393-e0a9-e50e24dcca9e";
inline constexpr char kUartWriteCharacteristicUuid[] = "6e400002-b5a3-f393-e0a9-e50e24dcca9e";
inline constexpr char kUartNotifyCharacteristicUuid[] = "6e400003-b5a3-f393-e0a9-e50e24dcca9e";
inline constexpr char kDataServiceUuid[] = "00001000-0000-1000-8000-00805f9b34fb";
// kDataCharacteristicUuid lives with the decoder.
inline constexpr char kBatteryServiceUuid[] = "0000180f-0000-1000-8000-00805f9b34fb";
inline constexpr char kBatteryLevelCharacteristicUuid[] = "00002a19-0000-1000-8000-00805f9b34fb";
