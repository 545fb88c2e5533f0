#include "internal/platform/accesslog/combined.hpp"

#include <gtest/gtest.h>

namespace platform::accesslog {
namespace {

using namespace std::chrono_literals;

// The referer stays unset, which the line shows as "-". 1500us is 0.0015 s and prints as 0.002, so
// the time is rounded, not cut.
Entry Sample() {
  Entry entry;
  entry.client = "127.0.0.1";
  entry.received = std::chrono::sys_days{std::chrono::December / 21 / 2026} + 10h + 5min + 7s;
  entry.method = "GET";
  entry.target = "/article/go?x=1";
  entry.version = "HTTP/1.1";
  entry.status = 200;
  entry.bytes = 5120;
  entry.userAgent = "curl/7.88.1";
  entry.took = 1500us;
  return entry;
}

TEST(CombinedLog, WritesTheCombinedFieldsAndTheResponseTime) {
  EXPECT_EQ(FormatCombined(Sample()),
            "127.0.0.1 - - [21/Dec/2026:10:05:07 +0000] \"GET /article/go?x=1 HTTP/1.1\" 200 5120 "
            "\"-\" \"curl/7.88.1\" 0.002");
}

TEST(CombinedLog, NoRequestTextCanLeaveItsField) {
  Entry entry = Sample();
  entry.target = "/a\"b\\c\r\nd";
  entry.referer = "https://пример.рф/";
  entry.userAgent = "x\" 200 0 \"forged";
  const std::string line = FormatCombined(entry);
  EXPECT_NE(line.find("\"GET /a\\x22b\\x5Cc\\x0D\\x0Ad HTTP/1.1\""), std::string::npos) << line;
  // Non-ASCII text is escaped byte by byte: the first letter after the slashes is the two bytes D0
  // BF.
  EXPECT_NE(line.find("\"https://\\xD0\\xBF"), std::string::npos) << line;
  EXPECT_NE(line.find("\"x\\x22 200 0 \\x22forged\""), std::string::npos) << line;
  EXPECT_EQ(line.find('\n'), std::string::npos);
}

}  // namespace
}  // namespace platform::accesslog
