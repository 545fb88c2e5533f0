/*
 * Tests three text tools separately: one reduces HTML to plain text, one splits text into folded
 * words with their positions, and one cuts a word down to its stem. Inputs are literals in several
 * alphabets, with broken markup and malformed UTF-8 among them.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "internal/platform/words/plain_text.hpp"
#include "internal/platform/words/split.hpp"
#include "internal/platform/words/stemmer.hpp"

namespace platform::words {
namespace {

// Each tag or comment leaves one blank, so neighbouring paragraphs don't run together, and script
// and style lose their contents as well. References to zero, a surrogate or a number out of range
// become U+FFFD; unknown ones stay as written.
TEST(PlainText, DropsMarkupAndDecodesReferences) {
  const struct {
    std::string html;
    std::string text;
  } cases[] = {
      {"<p>Пул</p><p>соединений</p>", " Пул  соединений "},
      {"a&amp;b &lt;i&gt; &quot;x&quot; &nbsp;", "a&b <i> \"x\" \xC2\xA0"},
      {"&#1105;&#x451;&#X401;", "ёёЁ"},
      {"&#0; &#xD800; &#99999999;", "\xEF\xBF\xBD \xEF\xBF\xBD \xEF\xBF\xBD"},
      {"&unknown; & &amp &#xZZ; &#;", "&unknown; & &amp &#xZZ; &#;"},
      {"<img alt=\"a > b\" src=x>после", " после"},
      {"до<!-- <p>скрыто</p> -->после", "до после"},
      {"a<script>var s = '<p>x</p>';</script>b<STYLE media=all>p{}</style >c", "a  b  c"},
      {"1 < 2 and 3 <4", "1 < 2 and 3 <4"},
      {"<p unclosed", " "},
  };
  for (const auto& c : cases) EXPECT_EQ(PlainText(c.html), c.text) << c.html;
}

// Keeps the folded spelling and drops the positions, so cases can compare plain lists.
std::vector<std::string> Folded(std::string_view text, std::size_t maxLetters = 60) {
  std::vector<std::string> out;
  for (const Word& w : Split(text, maxLetters)) out.push_back(w.folded);
  return out;
}

TEST(Split, FoldsCaseAndYoAndSplitsOnEverythingButLettersAndDigits) {
  EXPECT_EQ(Folded("Ёлка, ЁЖИК и C++/JS — «UI» HTTP/2 Straße ΣΟΦΊΑ"),
            (std::vector<std::string>{"елка", "ежик", "и", "c", "js", "ui", "http", "2", "straße",
                                      "σοφία"}));
  // A combining accent and a soft hyphen vanish inside a word instead of splitting it.
  EXPECT_EQ(Folded("сло\xCC\x81во пере\xC2\xADнос"),
            (std::vector<std::string>{"слово", "перенос"}));
  EXPECT_EQ(Folded("bad\xFF\xC0utf8 \xE2\x82"), (std::vector<std::string>{"bad", "utf8"}));
  // The limit counts letters, not bytes, and the cut-off rest does not start another word.
  EXPECT_EQ(Folded("абвгд", 3), (std::vector<std::string>{"абв"}));
  EXPECT_TRUE(Folded("").empty());
  EXPECT_TRUE(Folded("+-*\"@ <>").empty());
}

// Positions are byte offsets into the original text with an exclusive end: after two blanks, "кэш"
// runs from 2 to 8.
TEST(Split, ReportsWhereEachWordStands) {
  const std::string text = "  кэш, C++";
  const auto words = Split(text, 60);
  ASSERT_EQ(words.size(), 2u);
  EXPECT_EQ(text.substr(words[0].begin, words[0].end - words[0].begin), "кэш");
  EXPECT_EQ(text.substr(words[1].begin, words[1].end - words[1].begin), "C");
}

TEST(Stemmer, StemsRussianAndEnglish) {
  auto russian = Stemmer::Open("russian");
  auto english = Stemmer::Open("english");
  ASSERT_TRUE(russian && english);
  // Two forms are compared with each other, which leaves the exact Russian stem open.
  EXPECT_EQ(russian->Stem("кэша"), russian->Stem("кэшем"));
  EXPECT_EQ(russian->Stem("базами"), russian->Stem("база"));
  EXPECT_EQ(english->Stem("running"), "run");
  EXPECT_FALSE(Stemmer::Open("klingon"));
}

}  // namespace
}  // namespace platform::words
