#pragma once
// The local date and time as text, in the user's short date and long time formats. Tests replace
// the clock so that generated files stay comparable.
#include <ctime>
#include <functional>
#include <string>

namespace platform {

// "<short date> <long time>" of now.
std::string LocalDateTimeText();
// The same for a log line, which gives only the date at exactly midnight.
std::string LogDateTimeText();
// "<short date> <long time>" of a local time; with dateOnlyAtMidnight only the date when the
// moment is exactly midnight (hours, minutes, seconds and milliseconds all 0).
std::string DateTimeText(const std::tm& local, int milliseconds, bool dateOnlyAtMidnight);
// Installs a replacement (empty restores the real clock); returns the previous one.
std::function<std::string()> SetDateTimeSource(std::function<std::string()> source);

}  // namespace platform
