#pragma once
// Length-prefixed strings, as they cross the plug-in boundary: one length byte (0 to 255) and that
// many characters, no terminator. A result of this kind fills the caller's 256-byte buffer.
#include <cstdint>
#include <string>
#include <string_view>

namespace platform {

// The size of the buffer that holds one such string.
inline constexpr int kShortStringSize = 256;

// Writes text into a 256-byte buffer, length byte first, cut to 255 characters; nothing for null.
void StoreShortString(uint8_t* buffer, std::string_view text);
// The text of a length-prefixed string; empty for null.
std::string ShortStringText(const uint8_t* value);

}  // namespace platform
