#include "internal/platform/http/address_list.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace platform::http {
namespace {

TEST(AddressList, MatchesAddressesAndRangesInAnySpelling) {
  auto list = AddressList::Parse(" 127.0.0.1, 10.0.0.0/8,::1 ,2001:db8:a::/48,192.0.2.128/25");
  ASSERT_TRUE(list) << list.error().Text();
  struct Case {
    std::string address;
    bool in;
  } cases[] = {
      {"127.0.0.1", true},
      {"127.0.0.2", false},
      {"::ffff:127.0.0.1", true},
      {"10.0.0.0", true},
      {"10.255.255.255", true},
      {"11.0.0.0", false},
      {"9.255.255.255", false},
      {"::1", true},
      {"0:0:0:0:0:0:0:1", true},
      {"0000::0001", true},
      {"::2", false},
      {"2001:db8:a::1", true},
      {"2001:DB8:A:FFFF:FFFF:FFFF:FFFF:FFFF", true},
      {"2001:0db8:000a:0000::", true},
      {"2001:db8:b::1", false},
      {"192.0.2.128", true},
      {"192.0.2.255", true},
      {"192.0.2.127", false},
      {"", false},
      {"localhost", false},
      {"127.0.0.1:80", false},
      {"[::1]", false},
  };
  for (const Case& c : cases) EXPECT_EQ(list->Contains(c.address), c.in) << c.address;
}

TEST(AddressList, EmptyTextIsTheEmptyListAndEveryMalformedEntryIsAnError) {
  for (std::string_view text : {"", "  "}) {
    auto list = AddressList::Parse(text);
    ASSERT_TRUE(list);
    EXPECT_TRUE(list->Empty());
    EXPECT_FALSE(list->Contains("127.0.0.1"));
  }
  auto all = AddressList::Parse("0.0.0.0/0,::/0");
  ASSERT_TRUE(all);
  EXPECT_TRUE(all->Contains("203.0.113.9"));
  EXPECT_TRUE(all->Contains("2001:db8::9"));
  for (std::string_view text :
       {"localhost", "127.0.0.1:80", "[::1]", "127.0.0.1,", ",::1", "127.0.0.1,,::1", "10.0.0/8",
        "10.0.0.0/33", "10.0.0.0/", "10.0.0.0/-1", "10.0.0.0/+8", "10.0.0.0/08", "10.0.0.0/8/8",
        "::/129", "::1/ 64", "010.0.0.1", "1.2.3.4.5", "fe80::1%eth0", "127.0.0.1 ::1"}) {
    auto list = AddressList::Parse(text);
    EXPECT_FALSE(list) << text;
  }
  auto bad = AddressList::Parse("127.0.0.1, 10.0.0.0/33");
  ASSERT_FALSE(bad);
  EXPECT_EQ(bad.error().Text(), "want IPv4 or IPv6 addresses or CIDR ranges, got \"10.0.0.0/33\"");
}

}  // namespace
}  // namespace platform::http
