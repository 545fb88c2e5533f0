/*
 * Exercises how search text becomes stems, index terms, queries and snippets, with Russian,
 * English and mixed input. Article words go through StemWords and typed ones through ParseQuery,
 * and StemMatches decides whether the two meet. The same query stems then feed AllWordsTerms and
 * AnyWordTerms, which write the search expression, and MakeSnippet, which marks the matches. No
 * test shares state with another, so they can run in any order.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "internal/services/search/index_text.hpp"
#include "internal/services/search/query.hpp"
#include "internal/services/search/snippet.hpp"
#include "internal/services/search/stems.hpp"
#include "tests/support/html/parsed_html.hpp"

namespace blog::search {
namespace {

// The forms a reader may type, and a form the article holds: the query stem must match the
// article's stem the way the index matches it.
TEST(WordForms, EveryFormMatchesTheArticlesWord) {
  const struct {
    std::string inArticle;
    std::vector<std::string> typed;
  } cases[] = {
      {"кэширование", {"кэш", "кэша", "кэшем", "кэширование", "Кэш"}},
      {"кэш", {"кэш", "кэша", "кэшем"}},
      {"базами", {"база", "базы", "базами"}},
      {"соединений", {"соединение", "соединений"}},
      {"running", {"running", "run", "Run"}},
      {"ёлке", {"елка", "Ёлка"}},
      {"Go", {"go", "GO"}},
      {"C", {"c"}},
  };
  for (const auto& c : cases) {
    const std::string stored = StemWords(c.inArticle).at(0).stem;
    for (const std::string& typed : c.typed) {
      const Query q = ParseQuery(typed);
      // The check has to stop the test, since stems[0] is read next and does not exist when a word
      // gives no stem.
      ASSERT_EQ(q.stems.size(), 1u) << typed;
      EXPECT_TRUE(StemMatches(stored, q.stems[0]))
          << typed << " -> " << q.stems[0] << " vs " << c.inArticle << " -> " << stored;
    }
  }
}

TEST(WordForms, ShortStemsMatchOnlyThemselves) {
  // A one-letter stem is no prefix search: "c" would otherwise find "cache", and "js" would find
  // "json".
  EXPECT_FALSE(StemMatches(StemWords("cache").at(0).stem, "c"));
  EXPECT_FALSE(StemMatches(StemWords("json").at(0).stem, "js"));
  EXPECT_TRUE(StemMatches("js", "js"));
}

TEST(IndexText, TitleApartPrefixedAndRepeatsCapped) {
  // The title is plain text, so its <b> counts as the word b, while in the body tags, the entity
  // and the whole script leave no words.
  const IndexedText t =
      IndexText("Кэш <b> в C++", "Про кэш", "<p>кэш кэш кэш кэш &amp; Go</p><script>x()</script>");
  EXPECT_EQ(t.titleWords, "zqкэш zqb zqв zqc");
  // кэш stands once in the second argument and four times in the body; three of the five stay, so
  // the cap spans both. The title's кэш does not count towards it.
  EXPECT_EQ(t.words, "zqпро zqкэш zqкэш zqкэш zqgo");
}

TEST(Query, OperatorsQuotesAndMarkupAreWordsOrNothing) {
  // Stems of three letters or more get a star here, and 2, x and y do not. Operators typed by the
  // reader never reach the expression, and three forms of кэш become one term.
  const struct {
    std::string raw;
    std::vector<std::string> stems;
    std::string all;
  } cases[] = {
      {"+кэш -база* \"пул\" @2 ~x <y>",
       {"кэш", "баз", "пул", "2", "x", "y"},
       "+zqкэш* +zqбаз* +zqпул* +zq2 +zqx +zqy"},
      {"<script>alert(1)</script>", {"script", "alert", "1"}, "+zqscript* +zqalert* +zq1"},
      {"'; DROP TABLE article; --", {"drop", "tabl", "articl"}, "+zqdrop* +zqtabl* +zqarticl*"},
      {"+-*\"@()<>~", {}, ""},
      {"кэш Кэша кэшем", {"кэш"}, "+zqкэш*"},
  };
  for (const auto& c : cases) {
    const Query q = ParseQuery(c.raw);
    EXPECT_EQ(q.stems, c.stems) << c.raw;
    EXPECT_EQ(AllWordsTerms(q.stems), c.all) << c.raw;
    EXPECT_FALSE(q.shortened) << c.raw;
  }
  EXPECT_EQ(AnyWordTerms({"кэш", "go"}), "zqкэш* zqgo");
}

TEST(Query, KeepsTenWordsAndTwoHundredCharacters) {
  // Twelve words are typed: the first ten stay in order, w11 and w12 are dropped, and shortened
  // reports it.
  const Query words = ParseQuery("w1 w2 w3 w4 w5 w6 w7 w8 w9 w10 w11 w12");
  EXPECT_EQ(words.stems.size(), 10u);
  EXPECT_EQ(words.stems.back(), "w10");
  EXPECT_TRUE(words.shortened);

  std::string longText;
  for (int i = 0; i < 10'000; ++i) longText += "я";
  const Query chars = ParseQuery(longText);
  EXPECT_EQ(chars.text, longText.substr(0, 400));  // two bytes a letter
  EXPECT_TRUE(chars.shortened);
  ASSERT_EQ(chars.stems.size(), 1u);

  // Exactly 200 letters, which is 400 bytes, is still within the limit, so nothing is reported as
  // cut.
  EXPECT_FALSE(ParseQuery(longText.substr(0, 400)).shortened);
  // The byte FF is never valid UTF-8 and becomes U+FFFD, three bytes long. The literals are split
  // so that the b is not read as another hex digit.
  EXPECT_EQ(ParseQuery("a\xFF"
                       "b")
                .text,
            "a\xEF\xBF\xBD"
            "b");
}

TEST(Snippet, AboutThirtyWordsAroundTheFirstMatchWithMarks) {
  std::string text;
  for (int i = 1; i <= 100; ++i) text += "слово" + std::to_string(i) + " ";
  text += "  Кэшем   <управляют> & кэш.";
  for (int i = 101; i <= 150; ++i) text += " слово" + std::to_string(i);
  const Snippet s = MakeSnippet(text, ParseQuery("кэш").stems);
  EXPECT_TRUE(s.matched);
  // Eight words, 93 to 100, come before the match. With the four pieces of the middle sentence and
  // words 101 to 119 that makes 31 pieces, or 30 without the ampersand.
  EXPECT_TRUE(s.html.starts_with("… слово93 ")) << s.html;
  // The mark encloses the word alone, not the full stop after it, and later matches in the window
  // are marked too.
  EXPECT_NE(s.html.find("слово100 <mark>Кэшем</mark> &lt;управляют&gt; &amp; <mark>кэш</mark>. "
                        "слово101"),
            std::string::npos)
      << s.html;
  EXPECT_TRUE(s.html.ends_with("слово119 …")) << s.html;
}

// An HTML parser reads in the snippet the text it was made of, its white space made single
// blanks, and no markup but the marks.
TEST(Snippet, AnHtmlParserReadsTheTextAndOnlyTheMarks) {
  // The text already contains &amp; and &#39; as characters to be shown, so they must be escaped
  // once more to read the same after parsing.
  const std::string text = "Кэш»\t\n\n& \"пул\"  'базы' <b>&amp;</b> a<b c>d\r\n кэша&#39;s";
  const Snippet s = MakeSnippet(text, ParseQuery("кэш").stems);
  const auto seen = test_support::ParsedHtml({s.html});
  ASSERT_TRUE(seen) << seen.error();
  EXPECT_EQ((*seen)[0].text, "Кэш» & \"пул\" 'базы' <b>&amp;</b> a<b c>d кэша&#39;s") << s.html;
  EXPECT_EQ((*seen)[0].tags, (std::vector<std::string>{"<mark>", "</mark>", "<mark>", "</mark>"}))
      << s.html;
}

TEST(Snippet, WithoutAMatchTheBeginningAndAtTheEndsNoEllipsis) {
  const Snippet none = MakeSnippet("Первое второе <третье>", {"кэш"});
  EXPECT_FALSE(none.matched);
  // The snippet ends with its last word, so the closing bracket is not in it, and that alone adds
  // no ellipsis.
  EXPECT_EQ(none.html, "Первое второе &lt;третье");
  const Snippet near = MakeSnippet("кэш и база", {"баз"});
  EXPECT_EQ(near.html, "кэш и <mark>база</mark>");
  EXPECT_EQ(MakeSnippet("", {"кэш"}).html, "");
}

}  // namespace
}  // namespace blog::search
