#include "internal/platform/http/client_address.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace platform::http {
namespace {

constexpr std::string_view kProxy = "127.0.0.1";

// The client of a request from `peer` carrying these X-Forwarded-For lines, behind kProxy.
std::string ClientOf(std::string_view peer, const std::vector<std::string>& forwardedFor,
                     std::string_view trusted = kProxy) {
  Headers headers;
  headers.Add("Host", "blog.example");
  for (const std::string& line : forwardedFor) headers.Add("X-Forwarded-For", line);
  headers.Add("User-Agent", "curl/7.88.1");
  return std::string(ClientAddress(peer, headers, trusted));
}

TEST(ClientAddress, BehindTheTrustedProxyItIsTheLastElementOfEveryForwardedForLine) {
  struct Case {
    std::string name;
    std::vector<std::string> forwardedFor;
    std::string want;
  } cases[] = {
      {"one element", {"203.0.113.7"}, "203.0.113.7"},
      {"the proxy appended to the client's list", {"6.6.6.6, 203.0.113.7"}, "203.0.113.7"},
      {"the proxy appended a line of its own", {"6.6.6.6", "203.0.113.7"}, "203.0.113.7"},
      {"several lines of several elements",
       {"1.1.1.1, 6.6.6.6", "10.0.0.1,203.0.113.7"},
       "203.0.113.7"},
      {"empty elements are no elements", {"6.6.6.6,", ", 203.0.113.7 ,,"}, "203.0.113.7"},
      {"blanks and tabs around it", {" \t2001:db8::1\t "}, "2001:db8::1"},
      {"IPv6 with an IPv4 tail", {"::ffff:203.0.113.7"}, "::ffff:203.0.113.7"},
      {"a quote does not hide the last comma", {"\"6.6.6.6, 203.0.113.7"}, "203.0.113.7"},
      {"no field", {}, "127.0.0.1"},
      {"an empty field", {""}, "127.0.0.1"},
      {"only commas", {" , ,"}, "127.0.0.1"},
      {"a number past 255", {"999.1.1.1"}, "127.0.0.1"},
      {"three numbers", {"1.2.3"}, "127.0.0.1"},
      {"a leading zero", {"01.2.3.4"}, "127.0.0.1"},
      {"with a port", {"1.2.3.4:5678"}, "127.0.0.1"},
      {"bracketed IPv6", {"[2001:db8::1]"}, "127.0.0.1"},
      {"IPv6 with a zone", {"fe80::1%eth0"}, "127.0.0.1"},
      {"a name", {"localhost"}, "127.0.0.1"},
      {"markup", {"<script>"}, "127.0.0.1"},
      {"a valid element before a malformed last one", {"203.0.113.7", "unknown"}, "127.0.0.1"},
      {"a NUL inside", {std::string("1.2.3.4\0", 8)}, "127.0.0.1"},
      {"longer than any address", {std::string(80, '1')}, "127.0.0.1"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ClientOf(kProxy, c.forwardedFor), c.want) << c.name;
  }
}

TEST(ClientAddress, AnyOtherPeerOrNoTrustedProxyIsItsOwnClient) {
  EXPECT_EQ(ClientOf("198.51.100.2", {"203.0.113.7"}), "198.51.100.2");
  EXPECT_EQ(ClientOf("127.0.0.1", {"203.0.113.7"}, ""), "127.0.0.1");
  EXPECT_EQ(ClientOf("127.0.0.10", {"203.0.113.7"}), "127.0.0.10");
}

TEST(ClientAddress, TheFieldNameIsReadWithoutRegardToCase) {
  Headers headers;
  headers.Add("x-forwarded-for", "6.6.6.6");
  headers.Add("X-FORWARDED-FOR", "203.0.113.7");
  EXPECT_EQ(ClientAddress(kProxy, headers, kProxy), "203.0.113.7");
}

}  // namespace
}  // namespace platform::http
