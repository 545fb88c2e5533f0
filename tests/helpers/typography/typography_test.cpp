#include "internal/helpers/typography/typography.hpp"

#include <gtest/gtest.h>

#include <string>

namespace blog::typography {
namespace {

// A non-breaking space, spelled out so that the cases read.
std::string N(std::string text) {
  // The search can resume at the same position, because the character just put there holds no "~".
  for (std::size_t at = text.find('~'); at != std::string::npos; at = text.find('~', at))
    text.replace(at, 1, "\u00A0");
  return text;
}

TEST(Typography, SetsRussianTextAndLeavesEverythingElse) {
  struct Case {
    std::string name;
    std::string html;
    std::string set;  // "~" stands for a non-breaking space
  };
  // Quotes pair across inline tags but not across blocks: one left open in a paragraph does not
  // turn the next paragraph's opening quote into an inner „. A quote after a digit is an inch
  // mark. A hyphen between numbers becomes a dash only when it joins exactly two whole numbers, so
  // 1990-2000 changes while 2021-03-05 and 1.5-2 stay. Text that needs no change keeps its bytes,
  // references included; text that changes is written out again as characters, with &amp; and &lt;
  // still escaped.
  const Case cases[] = {
      {"quotes", "<p>Он сказал \"привет\"</p>", "<p>Он сказал «привет»</p>"},
      {"quotes inside quotes", "<p>\"Книга \"Война и мир\" хороша\"</p>",
       "<p>«Книга „Война и~мир“ хороша»</p>"},
      {"quotes inside written ёлочки", "<p>«Фильм \"Брат\"»</p>", "<p>«Фильм „Брат“»</p>"},
      {"quotes across inline markup", "<p>\"<b>жирный</b>\"</p>", "<p>«<b>жирный</b>»</p>"},
      {"quotes pair within a block", "<p>\"открыта</p><p>\"новая\"</p>",
       "<p>«открыта</p><p>«новая»</p>"},
      {"an inch mark and a lone quote stay", "<p>Экран 27\" и \" так</p>",
       "<p>Экран 27\" и~\" так</p>"},
      {"a hyphen between words", "<p>Москва - столица</p>", "<p>Москва~— столица</p>"},
      {"a double hyphen and a dash", "<p>Это -- тест, это — тоже</p>",
       "<p>Это~— тест, это~— тоже</p>"},
      {"a hyphen inside a word stays", "<p>кто-то, по-русски</p>", "<p>кто-то, по-русски</p>"},
      {"a number range", "<p>Годы 1990-2000, стр. 5-7</p>", "<p>Годы 1990–2000, стр. 5–7</p>"},
      {"dates, chains and names stay", "<p>2021-03-05, 8-800-555, COVID-19, 1.5-2</p>",
       "<p>2021-03-05, 8-800-555, COVID-19, 1.5-2</p>"},
      {"short words", "<p>Я иду в дом и на улицу, а не за угол из дома от и до</p>",
       "<p>Я иду в~дом и~на~улицу, а~не~за~угол из~дома от~и~до</p>"},
      {"short words in capitals and at a block's start", "<p>В доме. На крыше</p>",
       "<p>В~доме. На~крыше</p>"},
      {"other short words stay", "<p>Он же, мы там, кв 5</p>", "<p>Он же, мы там, кв 5</p>"},
      {"ellipsis and copyright", "<p>Итак... (c) 2024 (С) Я, но ....</p>",
       "<p>Итак… © 2024 © Я, но ....</p>"},
      {"ё is left as written", "<p>Ёлка ещё</p>", "<p>Ёлка ещё</p>"},
      {"code, pre, kbd, script and style stay",
       "<p>Код <code>\"a\" - b ... (c)</code></p><pre>в \"доме\"</pre><kbd>и ...</kbd>"
       "<script>a = \"в\" - 1</script><style>p:after{content:\"...\"}</style>",
       "<p>Код <code>\"a\" - b ... (c)</code></p><pre>в \"доме\"</pre><kbd>и ...</kbd>"
       "<script>a = \"в\" - 1</script><style>p:after{content:\"...\"}</style>"},
      {"attributes stay", "<a href=\"/a - b...\" title=\"в &quot;доме&quot;\">ссылка</a>",
       "<a href=\"/a - b...\" title=\"в &quot;доме&quot;\">ссылка</a>"},
      {"code inside a link", "<p>См. <a href=\"/x\"><code>\"x\"</code></a> и \"y\"</p>",
       "<p>См. <a href=\"/x\"><code>\"x\"</code></a> и~«y»</p>"},
      {"addresses in text stay", "<p>см. https://example.org/a-1-2...x и www.a.ru/\"q\"</p>",
       "<p>см. https://example.org/a-1-2...x и~www.a.ru/\"q\"</p>"},
      {"text that is half references",
       "<p>&quot;Цитата&quot; &amp; &laquo;ёлочки&raquo; и \"прямые\"&hellip; &lt;b&gt;</p>",
       "<p>«Цитата» &amp; «ёлочки» и~«прямые»… &lt;b&gt;</p>"},
      {"untouched text keeps its references", "<p>Текст&nbsp;&mdash; &amp; ок</p>",
       "<p>Текст&nbsp;&mdash; &amp; ок</p>"},
      {"changed text is written as characters", "<p>Текст &mdash; ок</p>", "<p>Текст~— ок</p>"},
      {"right-to-left text", "<p dir=\"rtl\">שלום \"עולם\" مرحبا</p>",
       "<p dir=\"rtl\">שלום «עולם» مرحبا</p>"},
      {"bytes that are no UTF-8 stay in text that stays, and read as U+FFFD in text that changes",
       "<p>\xff</p><p>\"а\xfe\"</p>", "<p>\xff</p><p>«а\uFFFD»</p>"},
      {"nothing to set", "<p>Обычный текст</p>", "<p>Обычный текст</p>"},
  };
  // Only the expected text goes through N, so the "~" notation never reaches Set.
  for (const Case& c : cases) EXPECT_EQ(Set(c.html), N(c.set)) << c.name;
}

// Unclosed tags and quotes must neither lose text nor stop the pass.
TEST(Typography, KeepsHostileMarkupWhole) {
  EXPECT_EQ(Set(""), "");
  EXPECT_EQ(Set("<p>\"незакрытая <b>в"), N("<p>«незакрытая <b>в"));
  std::string deep;
  // Each of the 2000 nested spans opens another quote that is never closed.
  for (int i = 0; i < 2000; ++i) deep += "<span>\"и ";
  const std::string set = Set(deep);
  EXPECT_NE(set.find("<span>«и"), std::string::npos);
  // However deep the nesting, no straight quote is left before a word.
  EXPECT_EQ(set.find("\"и"), std::string::npos);
}

}  // namespace
}  // namespace blog::typography
