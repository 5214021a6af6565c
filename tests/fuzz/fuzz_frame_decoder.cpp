// Any notification value, on the data characteristic and on another one.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "bluetooth/frame_decoder.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const QByteArray value(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
  const DecodedFrame f = decodeFrame(QString::fromLatin1(kDataCharacteristicUuid), value);
  // A decoded battery level must lie within 0 to 100.
  if (f.battery && (f.battery->level < 0 || f.battery->level > 100)) std::abort();
  // A data frame may only come from a value of at least 20 bytes.
  if (f.data && size < 20) std::abort();
  // Another UUID must also take any value without crashing, and its result is not checked.
  decodeFrame(QStringLiteral("00002a19-0000-1000-8000-00805f9b34fb"), value);
  return 0;
}
