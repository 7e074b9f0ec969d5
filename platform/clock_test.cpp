#include "platform/clock.h"

#include <gtest/gtest.h>

namespace platform {
namespace {

std::tm At(int hour, int minute, int second) {
  std::tm tm{};
  tm.tm_year = 126;  // 2026
  tm.tm_mon = 11;
  tm.tm_mday = 24;
  tm.tm_hour = hour;
  tm.tm_min = minute;
  tm.tm_sec = second;
  return tm;
}

std::string Strf(const char* pattern, const std::tm& tm) {
  char buf[128];
  return std::string(buf, std::strftime(buf, sizeof buf, pattern, &tm));
}

// A log line's moment leaves its time out only at exactly midnight; other texts always hold it.
TEST(DateTimeText, OnlyTheLogLeavesTheTimeOutAtExactlyMidnight) {
  (void)DateTimeText(At(0, 0, 0), 0, false);  // sets the user's locale before the texts below
  struct Case {
    int hour, minute, second, ms;
    bool dateOnlyAtMidnight, withTime;
  };
  const Case cases[] = {
      {0, 0, 0, 0, true, false},  {0, 0, 0, 0, false, true},  {0, 0, 0, 1, true, true},
      {0, 0, 1, 0, true, true},   {0, 1, 0, 0, true, true},   {12, 0, 0, 0, true, true},
  };
  for (const Case& c : cases) {
    const std::tm tm = At(c.hour, c.minute, c.second);
    const std::string expected = Strf("%x", tm) + (c.withTime ? " " + Strf("%X", tm) : "");
    EXPECT_EQ(DateTimeText(tm, c.ms, c.dateOnlyAtMidnight), expected)
        << c.hour << ":" << c.minute << ":" << c.second << "." << c.ms;
  }
}

}  // namespace
}  // namespace platform
