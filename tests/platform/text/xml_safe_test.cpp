#include "internal/platform/text/xml_safe.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace platform::text {
namespace {

TEST(XmlSafe, KeepsWhatXmlCarriesAndMendsTheRest) {
  struct Case {
    std::string in, out;
  };
  const std::string fffd = "\xEF\xBF\xBD";
  for (const Case& c : std::vector<Case>{
           {"Привет, мир", "Привет, мир"},
           {"a\tb\nc\rd", "a\tb\nc\rd"},
           {std::string("a\0b\x01\x0B\x0C\x1F", 7) + "c", "abc"},
           {"a\xFF"
            "b",
            "a" + fffd + "b"},
           {"\xC3", fffd},                        // cut short
           {"\xC0\xAF", fffd + fffd},             // overlong
           {"\xED\xA0\x80", fffd + fffd + fffd},  // a surrogate
           {"\xEF\xBF\xBE\xEF\xBF\xBF", fffd + fffd},
           {"\xF0\x9F\x98\x80", "\xF0\x9F\x98\x80"},
       }) {
    EXPECT_EQ(XmlSafe(c.in), c.out) << c.in;
  }
}

}  // namespace
}  // namespace platform::text
