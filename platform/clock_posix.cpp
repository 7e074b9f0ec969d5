#include <chrono>
#include <ctime>

#include "platform/clock.h"

namespace platform {

namespace {

// Now, read once, so that the date and the time belong to the same moment.
std::string NowText(bool dateOnlyAtMidnight) {
  using namespace std::chrono;
  const system_clock::time_point now = system_clock::now();
  const std::time_t t = system_clock::to_time_t(now);
  const auto ms = duration_cast<milliseconds>(now.time_since_epoch()).count() % 1000;
  std::tm tm{};
  localtime_r(&t, &tm);
  return DateTimeText(tm, static_cast<int>(ms), dateOnlyAtMidnight);
}

}  // namespace

std::optional<int64_t> LocalTimeOffset(int64_t unixSeconds) {
  std::time_t t = static_cast<std::time_t>(unixSeconds);
  std::tm local{};
  if (!localtime_r(&t, &local)) return std::nullopt;
  return static_cast<int64_t>(local.tm_gmtoff);
}

std::string SystemDateTimeText(bool dateOnlyAtMidnight) { return NowText(dateOnlyAtMidnight); }

}  // namespace platform
