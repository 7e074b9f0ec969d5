#pragma once
// The local date and time as text, in the user's short date and long time formats. Tests replace
// the clock so that generated files stay comparable.
#include <cstdint>
#include <ctime>
#include <functional>
#include <optional>
#include <string>

namespace platform {

// "<short date> <long time>" of now.
std::string LocalDateTimeText();
// The same for a log line, which gives only the date at exactly midnight.
std::string LogDateTimeText();
// "<short date> <long time>" of a local time; with dateOnlyAtMidnight only the date when the
// moment is exactly midnight (hours, minutes, seconds and milliseconds all 0).
std::string DateTimeText(const std::tm& local, int milliseconds, bool dateOnlyAtMidnight);
// The system's own text of now, never a replacement's: on POSIX DateTimeText of the local time; on
// Windows the user's short date and long time formats as the system formats them.
std::string SystemDateTimeText(bool dateOnlyAtMidnight);
// How many seconds local time was ahead of UTC at that moment (seconds since 1970, UTC); none when
// the system cannot tell.
std::optional<int64_t> LocalTimeOffset(int64_t unixSeconds);
// Installs a replacement (empty restores the real clock); returns the previous one.
std::function<std::string()> SetDateTimeSource(std::function<std::string()> source);

}  // namespace platform
