#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "internal/platform/html/entities.hpp"
#include "internal/platform/html/escape.hpp"
#include "tests/support/html/parsed_html.hpp"

namespace platform::html {
namespace {

std::string Escaped(std::string_view text) {
  std::string out = "kept|";
  AppendEscaped(out, text);
  return out.substr(5);
}

TEST(HtmlEscape, ReplacesTheFiveSpecialCharactersAndNul) {
  const struct {
    std::string text;
    std::string html;
  } cases[] = {
      {"", ""},
      {"Кэш и пул", "Кэш и пул"},
      {"a&b<c>d\"e'f", "a&amp;b&lt;c&gt;d&#34;e&#39;f"},
      {"&amp;", "&amp;amp;"},
      {std::string("a\0b", 3),
       "a\xEF\xBF\xBD"
       "b"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(Escaped(c.text), c.html) << c.text;
    EXPECT_EQ(NeedsEscaping(c.text), c.html != c.text) << c.text;
  }
  std::string out = "<b>";
  AppendEscaped(out, "&");
  EXPECT_EQ(out, "<b>&amp;") << "appends to what is there";
}

// Long text is scanned sixteen bytes at a time: each special character is found wherever it
// stands in or across those blocks, and in the tail after them.
TEST(HtmlEscape, FindsEachSpecialCharacterAtEveryPlaceOfALongText) {
  const struct {
    char special;
    std::string_view html;
  } specials[] = {{'&', "&amp;"}, {'<', "&lt;"},   {'>', "&gt;"},
                  {'"', "&#34;"}, {'\'', "&#39;"}, {'\0', "\xEF\xBF\xBD"}};
  const std::string plain(40, 'x');
  for (const auto& s : specials) {
    for (std::size_t at = 0; at < plain.size(); ++at) {
      std::string text = plain;
      text[at] = s.special;
      const std::string expected = plain.substr(0, at) + std::string(s.html) + plain.substr(at + 1);
      EXPECT_EQ(Escaped(text), expected) << "character " << int(s.special) << " at " << at;
      EXPECT_TRUE(NeedsEscaping(text)) << "character " << int(s.special) << " at " << at;
    }
  }
  EXPECT_FALSE(NeedsEscaping(plain));
}

TEST(HtmlEntities, DecodesOneReferenceAtTheStart) {
  const struct {
    std::string text;
    std::string decoded;
    std::size_t length;
  } cases[] = {
      {"&amp;rest", "&", 5},
      {"&nbsp;", "\xC2\xA0", 6},
      {"&hellip;;", "…", 8},
      {"&#1105;", "ё", 7},
      {"&#x451;", "ё", 7},
      {"&#X401;", "Ё", 7},
      {"&#x0010FFFF;", "\xF4\x8F\xBF\xBF", 12},
      {"&#0;", "\xEF\xBF\xBD", 4},
      {"&#xD800;", "\xEF\xBF\xBD", 8},
      {"&#99999999999;", "", 0},  // longer than any reference
      {"&#9999999999;", "\xEF\xBF\xBD", 13},
      {"&#150;", "–", 6},
      {"&#x81;", "\xC2\x81", 6},
      {"&alpha;", "", 0},
      {"&amp", "", 0},
      {"& amp;", "", 0},
      {"&#;", "", 0},
      {"&#x;", "", 0},
      {"&#12a;", "", 0},
      {"&;", "", 0},
      {"amp;", "", 0},
  };
  for (const auto& c : cases) {
    const DecodedReference ref = DecodeReference(c.text);
    EXPECT_EQ(ref.text, c.decoded) << c.text;
    EXPECT_EQ(ref.length, c.length) << c.text;
  }
}

// Every reference the decoder knows stands for what a browser's parser reads in it.
TEST(HtmlEntities, ReadsEachKnownReferenceAsAnHtmlParserDoes) {
  std::vector<std::string> references;
  std::istringstream names(
      "amp lt gt quot apos nbsp shy ndash mdash minus laquo raquo lsquo rsquo sbquo ldquo rdquo "
      "bdquo hellip bull middot copy reg trade deg plusmn times divide euro larr rarr thinsp "
      "ensp emsp zwnj zwj");
  for (std::string name; names >> name;) references.push_back("&" + name + ";");
  for (int c = 0x80; c <= 0x9F; ++c) references.push_back("&#" + std::to_string(c) + ";");
  for (std::string numeric : {"&#0;", "&#x0;", "&#9;", "&#10;", "&#13;", "&#65;", "&#0065;",
                              "&#x451;", "&#X401;", "&#xA0;", "&#x2014;", "&#x1F600;", "&#xD800;",
                              "&#xDFFF;", "&#x10FFFD;", "&#x110000;", "&#9999999999;"}) {
    references.push_back(numeric);
  }

  const auto seen = test_support::ParsedHtml(references);
  ASSERT_TRUE(seen) << seen.error();
  for (std::size_t i = 0; i < references.size(); ++i) {
    const DecodedReference ref = DecodeReference(references[i]);
    EXPECT_EQ(ref.length, references[i].size()) << references[i];
    EXPECT_EQ(ref.text, (*seen)[i].text) << references[i];
  }
}

}  // namespace
}  // namespace platform::html
