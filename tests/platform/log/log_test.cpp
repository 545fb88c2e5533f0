/*
 * Checks the stamped line that logging writes to standard error, and that the fatal form also ends
 * the process with status 1.
 */
#include "internal/platform/log/log.hpp"

#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <string>

namespace {

std::string LocalNow() {
  std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  char text[32];
  return std::string(text, std::strftime(text, sizeof text, "%Y/%m/%d %H:%M:%S", &local));
}

TEST(LogTest, PrintWritesLocalTimeBlankTextLineFeedToStandardError) {
  // A zone far from UTC, so a line stamped in UTC could not pass.
  setenv("TZ", "<+0530>-5:30", 1);
  // TZ counts offsets west of Greenwich, so -5:30 means ahead of UTC; tzset makes the change take
  // effect.
  tzset();
  // The second may turn while printing, so the stamp may match the time before or after.
  std::string before = LocalNow();
  testing::internal::CaptureStderr();
  platform::log::Print("send mail: connection refused");
  std::string line = testing::internal::GetCapturedStderr();
  std::string after = LocalNow();
  unsetenv("TZ");
  tzset();

  const std::string tail = " send mail: connection refused\n";
  // The stamp takes 19 characters: 10 for the date, a blank and 8 for the time.
  ASSERT_EQ(line.size(), 19 + tail.size()) << line;
  EXPECT_EQ(line.substr(19), tail);
  std::string stamp = line.substr(0, 19);
  EXPECT_TRUE(stamp == before || stamp == after) << stamp << " vs " << before;
}

TEST(LogDeathTest, FatalPrintsTheLineAndExitsWithStatusOne) {
  EXPECT_EXIT(platform::log::Fatal("open x: no such file or directory"), testing::ExitedWithCode(1),
              "^[0-9]{4}/[0-9]{2}/[0-9]{2} [0-9]{2}:[0-9]{2}:[0-9]{2} "
              "open x: no such file or directory\n$");
}

}  // namespace
