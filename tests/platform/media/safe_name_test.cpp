/*
 * Compares client file names with the short lower-case names SafeName makes of them.
 */
#include "internal/platform/media/safe_name.hpp"

#include <gtest/gtest.h>

namespace platform::media {
namespace {

TEST(SafeName, KeepsLettersAndDigitsOfTheLastSegment) {
  // Both slashes separate segments, one extension goes, and other runs become one dash:
  // "a..b.tar.gz" gives "a-b-tar". The result can be empty and stops at 64 characters.
  const std::pair<std::string, std::string> cases[] = {
      {"Photo 2024.PNG", "photo-2024"},
      {"../../etc/passwd", "passwd"},
      {"..\\..\\boot.ini", "boot"},
      {"C:\\Users\\me\\photo.png", "photo"},
      {"схема базы.png", ""},
      {"схема-db_v2.png", "db-v2"},
      {"a..b.tar.gz", "a-b-tar"},
      {".hidden", "hidden"},
      {"..", ""},
      {"<script>alert(1)</script>.gif", "script"},
      {"", ""},
      {std::string(100, 'x') + ".png", std::string(64, 'x')},
  };
  for (const auto& [client, safe] : cases) EXPECT_EQ(SafeName(client), safe) << client;
}

}  // namespace
}  // namespace platform::media
