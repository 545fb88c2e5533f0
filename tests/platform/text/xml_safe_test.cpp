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
    std::string inPlace = c.in;
    MakeXmlSafe(inPlace);
    EXPECT_EQ(inPlace, c.out) << c.in;
  }
}

// Long clean text is judged 64 or eight bytes at a time, so each fault is tried at every
// offset within such a run, across block boundaries and the two-byte sequences of Russian text.
TEST(XmlSafe, MendsAFaultAtAnyOffsetWithinLongText) {
  struct Case {
    std::string in, out;
  };
  const std::string fffd = "\xEF\xBF\xBD";
  const std::string text = "Кэш страниц в памяти, and a run of plain ASCII words: Привет\tмир";
  for (const Case& c : std::vector<Case>{
           {"\x01", ""},
           {"\n", "\n"},
           {"\xD0", fffd},             // a lead with no continuation after it
           {"\x80", fffd},             // a continuation with no lead before it
           {"\xC1\x81", fffd + fffd},  // overlong
           {"\xE2\x80\x94", "\xE2\x80\x94"},
           {"\xEF\xBF\xBE", fffd},
           {"\x7F\r", "\x7F\r"},
       }) {
    for (std::size_t at = 0; at <= text.size(); ++at) {
      if (at < text.size() && (static_cast<unsigned char>(text[at]) & 0xC0) == 0x80) continue;
      const std::string in = text.substr(0, at) + c.in + text.substr(at);
      EXPECT_EQ(XmlSafe(in), text.substr(0, at) + c.out + text.substr(at)) << in;
    }
  }
  // Clean text of every alignment stays byte for byte, a sequence across any boundary included.
  const std::string russian =
      "Кэш хорош ровно до тех пор, пока мы уверены, что он сбрасывается после "
      "каждого изменения; запрос к базе данных обходится в сотни микросекунд.";
  for (std::size_t shift = 0; shift < 64; ++shift) {
    const std::string clean = std::string(shift, 'a') + russian + "\n" + russian;
    EXPECT_EQ(XmlSafe(clean), clean) << shift;
  }
}

}  // namespace
}  // namespace platform::text
