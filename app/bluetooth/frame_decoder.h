#pragma once
// The sensor's 20-byte notifications: data frames (PPG count + 9 half-precision inertial
// values) and battery frames ("BATT").

#include <QByteArray>
#include <QString>

#include <array>
#include <cstdint>
#include <optional>

inline constexpr char kDataCharacteristicUuid[] = "00001100-0000-1000-8000-00805f9b34fb";

// IEEE binary16 bit pattern -> value, exactly.
double float16To32(std::uint16_t bits);

using Vec3 = std::array<double, 3>;

struct DataFrame {
  double ppg = 0;
  Vec3 acc{}, gyro{}, mag{};
};

struct BatteryFrame {
  double level = 0;   // percent, clamped to 100
  double status = 0;  // second battery value, 0..65535
};

struct DecodedFrame {
  std::optional<DataFrame> data;
  std::optional<BatteryFrame> battery;
};

// Nothing for another characteristic or a value shorter than 20 bytes.
DecodedFrame decodeFrame(const QString& characteristicUuid, const QByteArray& value);
