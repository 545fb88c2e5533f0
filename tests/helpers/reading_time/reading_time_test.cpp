/*
 * Checks the reading time of an article from its HTML to the phrase a reader sees. CountWords
 * splits the text into prose and code words, Minutes turns the two counts into whole minutes, and
 * Phrase and Duration write those minutes for people and for machines.
 */
#include "internal/helpers/reading_time/reading_time.hpp"

#include <gtest/gtest.h>

#include <string>

namespace blog::reading_time {
namespace {

std::string Repeat(std::string_view piece, std::size_t times) {
  std::string out;
  for (std::size_t i = 0; i < times; ++i) out += piece;
  return out;
}

TEST(ReadingTime, CountsProseAndCodeApart) {
  struct Case {
    std::string name;
    std::string html;
    std::size_t prose;
    std::size_t code;
  };
  // Words are counted after references are decoded: "AT&amp;T" becomes two words around the
  // ampersand, while the soft hyphen leaves "перенос" as one, which makes 3. Code is counted apart
  // only inside pre.
  const Case cases[] = {
      {"words of any script, digits included", "<p>Привет, world: 42 раза&nbsp;подряд.</p>", 5, 0},
      {"markup is no word, each text counts its own",
       "<p>один<b>два</b> <a href=\"/три-четыре\">пять</a></p>", 3, 0},
      {"a word split by an element is one run per text", "<p>раз<br>два</p>", 2, 0},
      {"code inside pre, inline code is prose",
       "<p>Вызов <code>std::sort</code>:</p><pre><code class=\"language-cpp\">int main() "
       "{ return 0; }</code></pre>",
       3, 4},
      {"scripts, styles and comments", "<script>var a = 1;</script><style>p{}</style><!-- x y -->т",
       1, 0},
      {"references decoded, soft hyphens inside a word", "<p>пере&shy;нос &amp; AT&amp;T</p>", 3,
       0},
      {"empty", "", 0, 0},
  };
  for (const Case& c : cases) {
    const Words words = CountWords(c.html);
    EXPECT_EQ(words.prose, c.prose) << c.name;
    EXPECT_EQ(words.code, c.code) << c.name;
  }
}

// The rates are 180 prose words or 60 code words a minute, rounded up, with one minute as the
// least. The two parts are added before rounding: 90 prose and 30 code words are two halves and
// give 1, not 2.
TEST(ReadingTime, MinutesAtTheStatedRates) {
  EXPECT_EQ(Minutes({0, 0}), 1u);
  EXPECT_EQ(Minutes({180, 0}), 1u);
  EXPECT_EQ(Minutes({181, 0}), 2u);
  EXPECT_EQ(Minutes({0, 60}), 1u);
  EXPECT_EQ(Minutes({90, 30}), 1u);
  EXPECT_EQ(Minutes({1800, 120}), 12u);
  EXPECT_EQ(Minutes(CountWords(Repeat("<p>слово слово слово</p>", 600))), 10u);
}

// 11, 12, 14 and 111 take the "минут" form in spite of their last digit.
TEST(ReadingTime, RussianPlurals) {
  struct Case {
    std::size_t minutes;
    std::string phrase;
  };
  const Case cases[] = {
      {1, "1 минута чтения"},  {2, "2 минуты чтения"},    {4, "4 минуты чтения"},
      {5, "5 минут чтения"},   {11, "11 минут чтения"},   {12, "12 минут чтения"},
      {14, "14 минут чтения"}, {21, "21 минута чтения"},  {22, "22 минуты чтения"},
      {25, "25 минут чтения"}, {111, "111 минут чтения"}, {101, "101 минута чтения"},
  };
  for (const Case& c : cases) EXPECT_EQ(Phrase(c.minutes), c.phrase);
  // The ISO 8601 form of a duration.
  EXPECT_EQ(Duration(7), "PT7M");
}

}  // namespace
}  // namespace blog::reading_time
