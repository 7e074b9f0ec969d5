#include "platform/clock.h"
#include "platform/windows_api.h"

namespace platform {

namespace {

// The text that the system's format routine gives for the current user's default format.
template <typename Fn>
std::string Formatted(Fn format, DWORD flags, const SYSTEMTIME& now) {
  char buf[128];
  const int n = format(LOCALE_USER_DEFAULT, flags, &now, nullptr, buf, static_cast<int>(sizeof buf));
  return n > 0 ? std::string(buf, static_cast<size_t>(n - 1)) : std::string();
}

}  // namespace

std::optional<int64_t> LocalTimeOffset(int64_t unixSeconds) {
  // File times count 100 ns steps since 1601.
  const uint64_t ticks = static_cast<uint64_t>(unixSeconds + 11644473600LL) * 10000000ULL;
  FILETIME utcFile{static_cast<DWORD>(ticks), static_cast<DWORD>(ticks >> 32)};
  SYSTEMTIME utc, local;
  FILETIME localFile;
  if (unixSeconds < -11644473600LL || !::FileTimeToSystemTime(&utcFile, &utc) ||
      !::SystemTimeToTzSpecificLocalTime(nullptr, &utc, &local) || !::SystemTimeToFileTime(&local, &localFile))
    return std::nullopt;
  const uint64_t localTicks = (static_cast<uint64_t>(localFile.dwHighDateTime) << 32) | localFile.dwLowDateTime;
  return (static_cast<int64_t>(localTicks) - static_cast<int64_t>(ticks)) / 10000000LL;
}

// The user's short date and long time formats, as the system's own settings have them.
// Now is read once, so that the date and the time belong to the same moment.
std::string SystemDateTimeText(bool dateOnlyAtMidnight) {
  SYSTEMTIME now;
  ::GetLocalTime(&now);
  const std::string date = Formatted(::GetDateFormatA, DATE_SHORTDATE, now);
  const bool midnight = now.wHour == 0 && now.wMinute == 0 && now.wSecond == 0 && now.wMilliseconds == 0;
  if (dateOnlyAtMidnight && midnight) return date;
  return date + " " + Formatted(::GetTimeFormatA, 0, now);
}

}  // namespace platform
