#include "internal/platform/http/framing.hpp"

#include <gtest/gtest.h>

#include <string>

namespace platform::http {
namespace {

TEST(Host, ValidValuesAreAcceptedAndOthersRefused) {
  struct Case {
    std::string value;
    bool valid;
  } cases[] = {
      {"blog.example.ru", true},
      {"localhost:8080", true},
      {"127.0.0.1", true},
      {"127.0.0.1:443", true},
      {"[::1]", true},
      {"[2001:db8::1]:8443", true},
      {"[::ffff:192.0.2.1]", true},
      {"xn--e1afmkfd.xn--p1ai", true},
      {"%D0%BF.example", true},
      {"a_b~c!$&'()*+,;=", true},
      {"999.1.1.1", true},  // a registered name as far as the grammar goes
      {"example:", true},   // the port may be empty
      {"", true},           // so may the host
      {"a b", false},
      {"a\tb", false},
      {"a/b", false},
      {"a@b", false},
      {"a?b", false},
      {"a#b", false},
      {"\"a\"", false},
      {"пример.рф", false},
      {"%zz.example", false},
      {"a%4", false},
      {"a:b:c", false},
      {"example:80a", false},
      {"example:-1", false},
      {"::1", false},
      {"[::1", false},
      {"[::1]x", false},
      {"[::1]:8a", false},
      {"[example]", false},
      {"[1.2.3.4]", false},
      {"[]", false},
      {"[fe80::1%25eth0]", false},
      {std::string("a\0b", 3), false},
  };
  for (const Case& c : cases) EXPECT_EQ(IsValidHost(c.value), c.valid) << "Host: " << c.value;
}

TEST(Host, AnInvalidHostMakesTheFramingUnsound) {
  Headers fields;
  fields.Add("Host", "a b");
  EXPECT_FALSE(SoundFraming(fields, true));
  EXPECT_FALSE(SoundFraming(fields, false));
  fields.Set("Host", "a");
  EXPECT_TRUE(SoundFraming(fields, true));
}

}  // namespace
}  // namespace platform::http
