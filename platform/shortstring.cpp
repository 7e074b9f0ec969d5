/*
 * Converts between std::string and length-prefixed 256-byte buffers.
 */
#include "platform/shortstring.h"

#include <algorithm>
#include <cstring>

namespace platform {

void StoreShortString(uint8_t* buffer, std::string_view text) {
  if (!buffer) return;
  // A text of 300 characters stores length 255 and its first 255 characters, so the length always
  // fits one byte.
  const size_t length = std::min<size_t>(text.size(), kShortStringSize - 1);
  buffer[0] = static_cast<uint8_t>(length);
  std::memcpy(buffer + 1, text.data(), length);
}

std::string ShortStringText(const uint8_t* value) {
  if (!value) return {};
  return std::string(reinterpret_cast<const char*>(value + 1), value[0]);
}

}  // namespace platform
