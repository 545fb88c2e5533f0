#include "internal/platform/form/uri.hpp"

#include <gtest/gtest.h>

#include <string>

namespace platform::form {
namespace {

struct UriCase {
  std::string value;
  bool valid;
};

TEST(IsURI, FollowsTheRulesOfAbsoluteAddressesAndPaths) {
  const UriCase cases[] = {
      // paths, fragments and queries
      {"/images/a.png", true},
      {"/images/a b.png", true},
      {"/a.png#top", true},
      {"/a.png?%zz", true},  // the query is not examined
      {"/a?", true},
      {"//cdn/a.png", true},  // no scheme: a path like any other
      {"*", true},
      {"", false},
      {"#top", false},
      {"images/a.png", false},
      {"?q=1", false},
      {"/a%zz.png", false},
      {"/a%2", false},
      {"/a%", false},
      {"/a%2F%c3%A9", true},
      {"/a\nb", false},
      {"/a\x7f", false},
      {"/a#\n", true},  // only what stands before "#" counts
      // schemes
      {"mailto:", true},
      {"urn:isbn:123", true},
      {"a+b-c.d:rest", true},
      {":/a", false},
      {"1http://x/", false},
      {"ht_tp://x/", false},
      // authorities
      {"http://example.com/a.png", true},
      {"http://", true},
      {"http://host:8080/p", true},
      {"http://host:/p", true},
      {"http://host:8a/p", false},
      {"http://user:pa%20ss@host/", true},
      {"http://us er@host/", false},
      {"http://u%zz@host/", false},
      {"http://юзер@host/", false},
      {"http://a@b@host/", true},  // the user part runs to the last at sign
      {"http://ho st/", false},
      {"http://host{}/", false},
      {"http://пример.рф/", true},
      {"http://h%C3%A9/", true},
      {"http://h%41/", false},
      {"http://h%25/", true},
      {"http://h%/", false},
      {"http://<a>\"b\"/", true},
      {"http://host/%", false},
      // IPv6 hosts
      {"http://[::1]/", true},
      {"http://[::1]:80/x", true},
      {"http://[::1]:/x", true},
      {"http://[fe80::1%25en0]/", true},
      {"http://[::1/", false},
      {"http://[::1]x/", false},
      {"http://[::1]:8a/", false},
      {"http://[::1%41]/", false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(IsURI(c.value), c.valid) << '"' << c.value << '"';
  }
}

}  // namespace
}  // namespace platform::form
