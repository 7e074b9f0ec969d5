#pragma once
// The local date and time as text, in the user's short date and long time formats. Tests replace
// the clock so that generated files stay comparable.
#include <cstdint>
#include <functional>
#include <optional>
#include <string>

namespace platform {

// "<short date> <long time>" of now.
std::string LocalDateTimeText();
// The same from the system's clock, never from a replacement.
std::string SystemDateTimeText();
// How many seconds local time was ahead of UTC at that moment (seconds since 1970, UTC); none when
// the system cannot tell.
std::optional<int64_t> LocalTimeOffset(int64_t unixSeconds);
// Installs a replacement (empty restores the real clock); returns the previous one.
std::function<std::string()> SetDateTimeSource(std::function<std::string()> source);

}  // namespace platform
