#pragma once
// The sensor side of the frame layouts: what a software sensor puts on the air.

#include <QByteArray>

#include <cstdint>

#include "bluetooth/frame_decoder.h"

// Nearest binary16 bit pattern (ties to even); overflow gives infinity, NaN stays NaN.
std::uint16_t float32To16(float value);

// PPG count little-endian, then accelerometer, gyroscope, magnetometer as binary16.
QByteArray encodeDataFrame(std::uint16_t ppg, const Vec3& acc, const Vec3& gyro, const Vec3& mag);
// "BATT", level at byte 6, second battery value little-endian at bytes 8-9, zero padding.
QByteArray encodeBatteryFrame(std::uint8_t levelPercent, std::uint16_t status);
