/*
 * Checks how headings in article HTML become link targets. HeadingID turns a heading's text into a
 * slug, and LinkHeadings puts that slug on the heading as its id, appends a link to it and builds
 * a table of contents from the same ids. Ids have to be unique within the page, so much of the
 * table below is about clashes and ids that are already there.
 */
#include "internal/helpers/headings/headings.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>

namespace blog::headings {
namespace {

using ::testing::HasSubstr;

// The start of the appended link up to its fragment, with the space that parts it from the
// heading's text. The expected strings go on with the id itself.
constexpr std::string_view kAnchor = " <a class=\"heading-anchor\" href=\"#";

// Cyrillic is spelled in lower-case Latin letters, and a run of other characters becomes one
// hyphen, with none left at either end. Text that yields nothing, such as "日本語", falls back to
// "razdel". The length limit covers the whole slug: "а " and a hundred b's give "a-" and
// kMaxIDLength - 2 b's.
TEST(HeadingID, SpellsTheTextAsASlug) {
  struct Case {
    std::string text;
    std::string id;
  };
  const Case cases[] = {
      {"Введение", "vvedenie"},
      {"Схема БД и индексы", "skhema-bd-i-indeksy"},
      {"  C++ -- что это?  ", "c-chto-eto"},
      {"Ёжик в тумане", "ezhik-v-tumane"},
      {"", "razdel"},
      {"!!! ??? …", "razdel"},
      {"日本語", "razdel"},
      {std::string(10'000, 'x'), std::string(kMaxIDLength, 'x')},
      {"а " + std::string(100, 'b'), "a-" + std::string(kMaxIDLength - 2, 'b')},
  };
  for (const Case& c : cases) EXPECT_EQ(HeadingID(c.text), c.id) << c.text.substr(0, 40);
}

// A clash is settled by a numeric suffix that starts at 2. The slug of "fn 1" is "fn-1", which the
// paragraph already holds, so the heading becomes "fn-1-2".
TEST(LinkHeadings, GivesEachHeadingAUniqueIdAndALink) {
  struct Case {
    std::string name;
    std::string html;
    std::string linked;
  };
  const Case cases[] = {
      {"an h2 gets an id and a link", "<h2>Итоги</h2>",
       "<h2 id=\"itogi\">Итоги <a class=\"heading-anchor\" href=\"#itogi\" aria-label=\"Ссылка "
       "на раздел\">#</a></h2>"},
      {"h1 and h5 are not sections", "<h1>А</h1><h5>Б</h5>", "<h1>А</h1><h5>Б</h5>"},
      {"identical headings", "<h3>Код</h3><h3>Код</h3>",
       "<h3 id=\"kod\">Код" + std::string(kAnchor) +
           "kod\" aria-label=\"Ссылка на раздел\">#</a></h3><h3 id=\"kod-2\">Код" +
           std::string(kAnchor) + "kod-2\" aria-label=\"Ссылка на раздел\">#</a></h3>"},
      {"an author's id is kept, an empty one replaced",
       "<h2 class=\"x\" id=\"own\">A</h2><h4 id=\"\">B</h4>",
       "<h2 class=\"x\" id=\"own\">A" + std::string(kAnchor) +
           "own\" aria-label=\"Ссылка на раздел\">#</a></h2><h4 id=\"b\">B" + std::string(kAnchor) +
           "b\" aria-label=\"Ссылка на раздел\">#</a></h4>"},
      {"another element's id is not taken", "<p id=\"fn-1\">x</p><h2>fn 1</h2>",
       "<p id=\"fn-1\">x</p><h2 id=\"fn-1-2\">fn 1" + std::string(kAnchor) +
           "fn-1-2\" aria-label=\"Ссылка на раздел\">#</a></h2>"},
      {"an unclosed heading gets its id only", "<h2>Без конца", "<h2 id=\"bez-kontsa\">Без конца"},
      {"inline markup and references count as text",
       "<h2><code>std::map</code> &amp; <em>co</em></h2>",
       "<h2 id=\"std-map-co\"><code>std::map</code> &amp; <em>co</em>" + std::string(kAnchor) +
           "std-map-co\" aria-label=\"Ссылка на раздел\">#</a></h2>"},
  };
  for (const Case& c : cases) {
    const Linked linked = LinkHeadings(c.html);
    EXPECT_EQ(linked.html, c.linked) << c.name;
    // No case links more than two headings, too few for a table of contents.
    EXPECT_EQ(linked.toc, "") << c.name;
  }
}

// The list nests by relative depth and not by heading number: the h4 "Прыжок" directly under an h2
// goes one level down, with no empty level for the missing h3.
TEST(LinkHeadings, ThreeHeadingsGetANestedTableOfContents) {
  const Linked linked = LinkHeadings(
      "<p>Вступление</p><h2>Один</h2><h3>Один-а</h3><h4>Глубже</h4><h3>Один-б</h3>"
      "<h2>Два &lt;и&gt; «три»</h2><h4>Прыжок</h4>");
  EXPECT_EQ(
      linked.toc,
      "<nav class=\"toc\" aria-label=\"Содержание\">\n<p class=\"toc__title\">Содержание</p>\n"
      "<ol><li><a href=\"#odin\">Один</a>"
      "<ol><li><a href=\"#odin-a\">Один-а</a>"
      "<ol><li><a href=\"#glubzhe\">Глубже</a></li></ol></li>"
      "<li><a href=\"#odin-b\">Один-б</a></li></ol></li>"
      "<li><a href=\"#dva-i-tri\">Два &lt;и&gt; «три»</a>"
      "<ol><li><a href=\"#pryzhok\">Прыжок</a></li></ol></li></ol>\n</nav>");
  EXPECT_THAT(linked.html, HasSubstr("<p>Вступление</p><h2 id=\"odin\">"));
  // Two headings are one short of the threshold.
  EXPECT_EQ(LinkHeadings("<h2>a</h2><h3>b</h3>").toc, "");
}

TEST(LinkHeadings, KeepsHostileTextWhole) {
  const std::string huge = "<h2>" + std::string(10'000, 'z') + "</h2>";
  const Linked linked = LinkHeadings(huge);
  EXPECT_THAT(linked.html, HasSubstr("id=\"" + std::string(kMaxIDLength, 'z') + "\""));
  EXPECT_EQ(LinkHeadings("<p>Нет заголовков & <b>оборванный").html,
            "<p>Нет заголовков & <b>оборванный");
  // The first of the 2000 equal headings takes the bare slug "povtor", so the last one gets the
  // suffix 2000.
  std::string many;
  for (int i = 0; i < 2000; ++i) many += "<h2>Повтор</h2>";
  EXPECT_THAT(LinkHeadings(many).html, HasSubstr("id=\"povtor-2000\""));
}

}  // namespace
}  // namespace blog::headings
