/*
 * Writes XML text to a temporary file and checks how ElementStream cuts it into "item" elements
 * under an "rss" root. Cut opens the stream and calls Next until it reports the end or an error,
 * which becomes the last entry of the list. After a proper end it also keeps the head, the text
 * before the first element.
 */
#include "internal/platform/xmlstream/element_stream.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

namespace {

using platform::xmlstream::ElementStream;
using ::testing::ElementsAre;
using ::testing::HasSubstr;

class Elements : public ::testing::Test {
 protected:
  void TearDown() override { std::filesystem::remove(path_); }

  // Every element of the text, or the error's text as the last one.
  std::vector<std::string> Cut(const std::string& text, ElementStream::Limits limits = {}) {
    // The unnamed stream is destroyed at the end of this statement, which flushes and closes the
    // file before Open reads it.
    std::ofstream(path_, std::ios::binary) << text;
    std::vector<std::string> out;
    auto stream = ElementStream::Open(path_, "item", "rss", limits);
    if (!stream) return {"error: " + std::string(stream.error().Text())};
    // The bound turns a stream that never ends into a test failure instead of a hang.
    for (int i = 0; i < 100; ++i) {
      auto next = stream->Next();
      // The result has two layers: the outer one is missing on an error, the inner one at the end
      // of the elements.
      if (!next) {
        out.push_back("error: " + std::string(next.error().Text()));
        return out;
      }
      if (!*next) {
        head_ = stream->Head();
        return out;
      }
      out.push_back(**next);
    }
    ADD_FAILURE() << "no end";
    return out;
  }

  std::string path_ = (std::filesystem::temp_directory_path() /
                       ("element-stream-" + std::to_string(::getpid()) + ".xml"))
                          .string();
  std::string head_;
};

TEST_F(Elements, CutsEachElementWholeAndPassesOverMarkupInCommentsAndSections) {
  // "<items/>" only begins like the wanted name and is passed over, while a line break after
  // "item" still ends the name. The "</item>" inside the CDATA section does not close the element.
  EXPECT_THAT(Cut("<?xml version=\"1.0\"?><rss><channel><title>t</title><!-- <item> -->"
                  "<item><a><![CDATA[</item> <item>]]></a></item>"
                  "<items/><item\n>2</item></channel></rss>\n"),
              ElementsAre("<item><a><![CDATA[</item> <item>]]></a></item>", "<item\n>2</item>"));
  EXPECT_EQ(head_, "<?xml version=\"1.0\"?><rss><channel><title>t</title><!-- <item> -->");
}

TEST_F(Elements, RefusesDeclarationsAndCutFiles) {
  struct Case {
    std::string text;
    std::string error;
  };
  for (const Case& c : std::initializer_list<Case>{
           {"<!DOCTYPE rss [<!ENTITY a \"aaaa\">]><rss><item>&a;</item></rss>", "declaration"},
           {"<rss><item><!ENTITY x SYSTEM \"file:///etc/passwd\"></item></rss>", "declaration"},
           {"<rss><item>half", "ends inside"},
           {"<rss><item>whole</item>", "cut short"},
           {"<rss><item><![CDATA[open</item></rss>", "cut short"},
           {"<rss><!-- open <item></item></rss>", "cut short"},
           {"<rss><item><![CD", "cut short"},
           {"<rss><item><!-", "cut short"},
       }) {
    // Only the last entry is compared, because a whole element may be handed out before the
    // missing "</rss>" is noticed.
    const auto cut = Cut(c.text);
    ASSERT_FALSE(cut.empty()) << c.text;
    EXPECT_THAT(cut.back(), HasSubstr(c.error)) << c.text;
  }
}

TEST_F(Elements, BoundsAnElementAndTheHead) {
  // The first text exceeds the limit within an element, the second before any element has begun,
  // so each limit is tried alone.
  EXPECT_THAT(
      Cut("<rss><item>" + std::string(5000, 'x') + "</item></rss>", {.element = 1000, .head = 1000})
          .back(),
      HasSubstr("too large"));
  EXPECT_THAT(
      Cut("<rss>" + std::string(5000, 'x') + "<item/></rss>", {.element = 1000, .head = 1000})
          .back(),
      HasSubstr("too large"));
}

TEST_F(Elements, ElementsAcrossTheReadingPieces) {
  // 3 MiB, which must come back whole under the default limits, with the next element starting
  // right behind it.
  const std::string big(3u << 20, 'x');
  EXPECT_THAT(Cut("<rss><item>" + big + "</item><item>b</item></rss>"),
              ElementsAre("<item>" + big + "</item>", "<item>b</item>"));
}

}  // namespace
