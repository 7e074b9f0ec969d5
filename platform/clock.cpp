#include "platform/clock.h"

#include <clocale>
#include <ctime>

namespace platform {

namespace {

std::function<std::string()>& Source() {
  static std::function<std::string()> source;
  return source;
}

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

std::string LocalDateTimeText() {
  if (Source()) return Source()();
  return Now("%x") + " " + Now("%X");
}

std::function<std::string()> SetDateTimeSource(std::function<std::string()> source) {
  auto previous = std::move(Source());
  Source() = std::move(source);
  return previous;
}

}  // namespace platform
