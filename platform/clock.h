#pragma once
// The local date and time as text, in the user's short date and long time formats. Tests replace
// the clock so that generated files stay comparable.
#include <functional>
#include <string>

namespace platform {

// "<short date> <long time>" of now.
std::string LocalDateTimeText();
// Installs a replacement (empty restores the real clock); returns the previous one.
std::function<std::string()> SetDateTimeSource(std::function<std::string()> source);

}  // namespace platform
