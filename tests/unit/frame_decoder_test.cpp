/*
 * Drives the frame decoding of BleController directly through _handleIncomingData and reads back
 * its public queues. The helpers build raw frames by hand: a data frame is 20 bytes, with a
 * little-endian PPG count followed by nine half-precision words that land, three at a time, in the
 * accelerometer, gyroscope and magnetometer queues. Battery frames begin with the ASCII bytes
 * "BATT" and fill the two battery queues instead. The tests also check the half-float conversion,
 * which frames are rejected, and the queue length limit.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "bluetooth/ble_controller.h"

namespace {

const QString kData = QStringLiteral("00001100-0000-1000-8000-00805f9b34fb");

// Each int is narrowed to a char, so values from 128 to 255 such as 0xFF become the matching raw
// byte.
QByteArray bytes(std::initializer_list<int> b) {
  QByteArray out;
  for (int v : b) out.append(static_cast<char>(v));
  return out;
}

// A 20-byte data frame: PPG little-endian, then nine half-precision words.
QByteArray dataFrame(std::uint16_t ppg, std::array<std::uint16_t, 9> words) {
  QByteArray out;
  // Writes the low byte first, which is the byte order the decoder expects for every 16-bit field.
  auto le = [&](std::uint16_t v) {
    out.append(static_cast<char>(v & 0xFF));
    out.append(static_cast<char>(v >> 8));
  };
  le(ppg);
  for (auto w : words) le(w);
  return out;
}

// These cases follow IEEE half precision: 0x0400 is the smallest normal number, 2^-14, and 0x0001
// and 0x03FF are the smallest and largest subnormals.
TEST(Float16, ConvertsEveryClassExactly) {
  struct {
    std::uint16_t bits;
    double value;
  } cases[] = {
      {0x0000, 0.0},
      {0x3C00, 1.0},
      {0xC000, -2.0},
      {0x7BFF, 65504.0},
      {0x0400, 6.103515625e-05},
      {0x0001, std::ldexp(1.0, -24)},
      {0x03FF, 1023 * std::ldexp(1.0, -24)},
      {0x8001, -std::ldexp(1.0, -24)},
      {0x3555, 0.333251953125},
      {0x7C00, std::numeric_limits<double>::infinity()},
      {0xFC00, -std::numeric_limits<double>::infinity()},
  };
  for (const auto& c : cases) EXPECT_EQ(float16To32(c.bits), c.value) << std::hex << c.bits;
  // Negative zero compares equal to 0.0, so its sign has to be checked on its own.
  EXPECT_TRUE(std::signbit(float16To32(0x8000)));
  EXPECT_EQ(float16To32(0x8000), 0.0);
  EXPECT_TRUE(std::isnan(float16To32(0x7E00)));
}

TEST(FrameDecoder, DataFrameFillsTheFourQueuesLittleEndian) {
  BleController c;
  // 0x1234 little-endian is bytes 34 12; a swapped reader would get 0x3412.
  c._handleIncomingData(kData, dataFrame(0x1234, {0x3C00, 0xC000, 0x0000, 0x8000, 0x7E00,
                                                  0x7BFF, 0x0400, 0x0001, 0x3555}));
  ASSERT_EQ(c.ppgQueue.size(), 1u);
  EXPECT_EQ(c.ppgQueue[0], 4660.0);
  EXPECT_EQ(c.accQueue[0], (Vec3{1.0, -2.0, 0.0}));
  EXPECT_TRUE(std::signbit(c.gyroQueue[0][0]));
  EXPECT_TRUE(std::isnan(c.gyroQueue[0][1]));
  EXPECT_EQ(c.gyroQueue[0][2], 65504.0);
  EXPECT_EQ(c.magQueue[0], (Vec3{6.103515625e-05, std::ldexp(1.0, -24), 0.333251953125}));
  EXPECT_TRUE(c.batteryLevelQueue.empty());
}

TEST(FrameDecoder, AcceptsOnlyTheDataCharacteristicAndWholeFrames) {
  struct {
    QString uuid;
    int length;
    std::size_t queued;
  } cases[] = {
      {kData, 19, 0},
      {kData, 20, 1},
      {kData, 40, 1},
      {kData.toUpper(), 20, 1},
      {QStringLiteral("6e400003-b5a3-f393-e0a9-e50e24dcca9e"), 20, 0},
      {QStringLiteral("00002a19-0000-1000-8000-00805f9b34fb"), 20, 0},
  };
  for (const auto& c : cases) {
    BleController ble;
    // A 40-byte payload still queues only one sample, so bytes after the first 20 are not decoded
    // as a second frame, and a 19-byte payload queues nothing.
    ble._handleIncomingData(c.uuid, QByteArray(c.length, '\x01'));
    EXPECT_EQ(ble.ppgQueue.size(), c.queued) << c.uuid.toStdString() << " " << c.length;
    EXPECT_EQ(ble.accQueue.size(), c.queued);
    EXPECT_EQ(ble.gyroQueue.size(), c.queued);
    EXPECT_EQ(ble.magQueue.size(), c.queued);
  }
}

TEST(FrameDecoder, BatteryFramesClampAndQueueTheSecondValue) {
  BleController c;
  // Bytes 6 and 7 read as the little-endian level 255, which is clamped to 100, and bytes 8 and 9
  // read as the status 0x1234, which is 4660; bytes 4 and 5 are not queued.
  QByteArray f = bytes({'B', 'A', 'T', 'T', 0, 0, 0xFF, 0, 0x34, 0x12});
  f.append(QByteArray(10, '\0'));
  c._handleIncomingData(kData, f);
  f[6] = 57;
  c._handleIncomingData(kData, f);
  EXPECT_EQ(c.batteryLevelQueue, (std::deque<double>{100.0, 57.0}));
  EXPECT_EQ(c.batteryStatusQueue, (std::deque<double>{4660.0, 4660.0}));
  EXPECT_TRUE(c.ppgQueue.empty());
  // PPG 16706 with accelerometer x 0x5454 starts with "BATT": a battery frame by the rules.
  c._handleIncomingData(kData, dataFrame(16706, {0x5454, 0, 0, 0, 0, 0, 0, 0, 0}));
  // Level bytes 6 and 7 fall on accelerometer z, which is 0 here, so this adds a third battery
  // entry.
  EXPECT_TRUE(c.ppgQueue.empty());
  EXPECT_EQ(c.batteryLevelQueue.size(), 3u);
}

TEST(FrameDecoder, MaximumCountAndQueueBound) {
  BleController c;
  c._handleIncomingData(kData, dataFrame(0xFFFF, {}));
  EXPECT_EQ(c.ppgQueue.back(), 65535.0);
  // Together with the frame above, this pushes kMaxQueuedFrames + 11 frames; i % 60000 keeps every
  // count inside uint16 range.
  for (std::size_t i = 0; i < BleController::kMaxQueuedFrames + 10; ++i) {
    c._handleIncomingData(kData, dataFrame(static_cast<std::uint16_t>(i % 60000), {}));
  }
  EXPECT_EQ(c.ppgQueue.size(), BleController::kMaxQueuedFrames);
  EXPECT_EQ(c.magQueue.size(), BleController::kMaxQueuedFrames);
  // The newest are kept.
  EXPECT_EQ(c.ppgQueue.back(), static_cast<double>((BleController::kMaxQueuedFrames + 9) % 60000));
  // onClose empties the queues.
  c.onClose();
  EXPECT_TRUE(c.ppgQueue.empty());
}

}  // namespace
