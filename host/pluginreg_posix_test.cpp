/*
 * Checks DateTimeFromUnixTime in fixed TZ zones, then restores the caller's TZ.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>

#include "host/pluginreg.h"

namespace host {
namespace {

// The zone comes from TZ, which the C library reads on POSIX.
TEST(DateTimeTest, UnixSecondsBecomeDaysSince1899InLocalTime) {
  const char* old = std::getenv("TZ");
  std::string saved = old ? old : "";
  struct Case {
    const char* zone;
    int64_t seconds;
    double days;
  };
  // UTC "0" gives the epoch day 25569, a day and a half later gives 25570.5, -25569 days give 0,
  // and EST5 moves the epoch back 5 hours.
  for (const Case& c : {Case{"UTC", 0, 25569.0}, Case{"UTC", 86400 + 43200, 25570.5},
                        Case{"UTC0", -25569LL * 86400, 0.0}, Case{"EST5", 0, 25569.0 - 5.0 / 24}}) {
    ::setenv("TZ", c.zone, 1);
    ::tzset();
    EXPECT_DOUBLE_EQ(DateTimeFromUnixTime(c.seconds), c.days) << c.zone << " " << c.seconds;
  }
  // The old zone is restored, or TZ is unset, so later tests see the original setting.
  if (old) ::setenv("TZ", saved.c_str(), 1); else ::unsetenv("TZ");
  ::tzset();
}

}  // namespace
}  // namespace host
