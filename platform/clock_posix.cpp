#include <clocale>
#include <ctime>

#include "platform/clock.h"

namespace platform {

namespace {

std::string Now(const char* pattern) {
  // Date and time follow the user's locale; numbers elsewhere never do.
  static bool localeSet = (std::setlocale(LC_TIME, ""), true);
  (void)localeSet;
  std::time_t t = std::time(nullptr);
  std::tm tm{};
  localtime_r(&t, &tm);
  char buf[128];
  size_t n = std::strftime(buf, sizeof buf, pattern, &tm);
  return std::string(buf, n);
}

}  // namespace

std::optional<int64_t> LocalTimeOffset(int64_t unixSeconds) {
  std::time_t t = static_cast<std::time_t>(unixSeconds);
  std::tm local{};
  if (!localtime_r(&t, &local)) return std::nullopt;
  return static_cast<int64_t>(local.tm_gmtoff);
}

std::string SystemDateTimeText() { return Now("%x") + " " + Now("%X"); }

}  // namespace platform
