/*
 * Turns a local time into date-and-time text in the user's LC_TIME locale, and lets one installed
 * replacement stand in for the clock. While a replacement is set, both LocalDateTimeText and
 * LogDateTimeText return its text unchanged, so the midnight rule does not apply to it.
 */
#include "platform/clock.h"

#include <clocale>

namespace platform {

namespace {

std::function<std::string()>& Source() {
  // A function-local static, so every caller shares one replacement, and it exists before its
  // first use.
  static std::function<std::string()> source;
  return source;
}

std::string Formatted(const char* pattern, const std::tm& tm) {
  // Date and time follow the user's locale; numbers elsewhere never do.
  static bool localeSet = (std::setlocale(LC_TIME, ""), true);
  (void)localeSet;
  char buf[128];
  // strftime gives 0 when the text does not fit in 128 bytes, which yields an empty string.
  size_t n = std::strftime(buf, sizeof buf, pattern, &tm);
  return std::string(buf, n);
}

}  // namespace

std::string DateTimeText(const std::tm& local, int milliseconds, bool dateOnlyAtMidnight) {
  // Milliseconds count too: 00:00:00.001 is not midnight and keeps its time.
  const bool midnight = local.tm_hour == 0 && local.tm_min == 0 && local.tm_sec == 0 && milliseconds == 0;
  if (dateOnlyAtMidnight && midnight) return Formatted("%x", local);
  return Formatted("%x", local) + " " + Formatted("%X", local);
}

std::string LocalDateTimeText() {
  if (Source()) return Source()();
  return SystemDateTimeText(false);
}

std::string LogDateTimeText() {
  if (Source()) return Source()();
  return SystemDateTimeText(true);
}

std::function<std::string()> SetDateTimeSource(std::function<std::string()> source) {
  auto previous = std::move(Source());
  Source() = std::move(source);
  return previous;
}

}  // namespace platform
