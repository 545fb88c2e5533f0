/*
 * Saves one Markdown article through the admin form and reads back what the site makes of it, on
 * its page, on the front page, in the preview and in the database. One fixture switches the
 * long-read options on and the other leaves them at their defaults; both post the text from
 * LongRead, so their pages can be compared. The stored HTML keeps its plain quotes and headings
 * even with the options on: the additions are made when a page is built, while the reading minutes
 * are stored at saving.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>

#include "tests/e2e/admin/admin_site.hpp"

namespace admin_e2e {
namespace {

using ::testing::HasSubstr;
using ::testing::Not;

// Gives the options something to act on: two heading levels to nest, a spaced hyphen and straight
// quotes to replace. The page checks depend on these exact words.
constexpr std::string_view kLongRead =
    "Вступление со сноской[^1].\n\n## Схема\n\nТекст - \"в кавычках\".\n\n### "
    "Индексы\n\nЕщё.\n\n## Итоги\n\n"
    "```sql\nSELECT 1;\n```\n\n[^1]: Примечание.\n";

// Overwrites the text that ValidArticle supplies instead of appending a second "text" field. If
// ValidArticle gave no such field, the loop would change nothing and the sample would not be
// posted.
Fields LongRead(std::string_view url) {
  Fields fields = ValidArticle(url, "Длинная статья");
  for (auto& [key, value] : fields) {
    if (key == "text") value = kLongRead;
  }
  fields.emplace_back("format", "markdown");
  return fields;
}

class LongReadPages : public AdminSite {
 public:
  void SetUp() override {
    SiteOptions options;
    options.config = {"ARTICLE_TOC=on", "READING_TIME=on", "TYPOGRAPHY=on",
                      "SITE_URL=http://blog.test"};
    Open(options);
  }
};

using LongReadPagesByDefault = AdminSite;

TEST_F(LongReadPages, ShowContentsHeadingLinksFootnotesAndReadingTime) {
  ASSERT_EQ(PostForm("/admin/article/add", LongRead("long")).status, 302);
  const HttpReply page = Get("/article/long");
  ASSERT_EQ(page.status, 200);
  EXPECT_THAT(page.body, HasSubstr("<nav class=\"toc\" aria-label=\"Содержание\">"));
  // The ids are the headings in Latin letters, Схема as skhema, and the ### heading is nested
  // inside the item of the ## heading above it.
  EXPECT_THAT(page.body, HasSubstr("<li><a href=\"#skhema\">Схема</a><ol><li><a "
                                   "href=\"#indeksy\">Индексы</a></li></ol></li>"));
  EXPECT_THAT(page.body, HasSubstr("<h2 id=\"skhema\">Схема <a class=\"heading-anchor\" "
                                   "href=\"#skhema\""));
  EXPECT_THAT(page.body, HasSubstr("<section class=\"footnotes\" data-footnotes>"));
  // The source has a hyphen and straight quotes; the page gets a dash held by a no-break space,
  // «», and another no-break space after the one-letter word в.
  EXPECT_THAT(page.body, HasSubstr("<p>Текст\u00A0— «в\u00A0кавычках».</p>"));
  EXPECT_THAT(page.body,
              HasSubstr("<code class=\"language-sql\"><span class=\"hl-keyword\">SELECT"));
  EXPECT_THAT(page.body, HasSubstr("<span class=\"reading-time\">1 минута чтения</span>"));
  EXPECT_THAT(page.body, HasSubstr("\"timeRequired\":\"PT1M\""));
  // The lists show it too, kept beside the article when it was saved.
  EXPECT_THAT(Column("SELECT reading_minutes FROM article"), testing::ElementsAre("1"));
  EXPECT_THAT(Get("/").body,
              HasSubstr("</time> · <span class=\"reading-time\">1 минута чтения</span></p>"));
  // The stored text is as the Markdown gives it.
  EXPECT_THAT(Column("SELECT text FROM article").at(0),
              HasSubstr("<h2>Схема</h2>\n<p>Текст - &quot;в кавычках&quot;.</p>"));

  const HttpReply preview = PostForm("/admin/article/preview", LongRead("long"));
  ASSERT_EQ(preview.status, 200);
  EXPECT_THAT(preview.body, HasSubstr("<nav class=\"toc\""));
  EXPECT_THAT(preview.body, HasSubstr("1 минута чтения"));
}

// The form's draft and Ctrl+Enter come from a script; without it the form posts as it always did.
TEST_F(LongReadPagesByDefault, TheArticleFormLoadsItsEditorScriptAndSavesWithoutIt) {
  const HttpReply form = Get("/admin/article/add");
  ASSERT_EQ(form.status, 200);
  EXPECT_THAT(form.body, HasSubstr("<script src=\"/js/editor.js?v="));
  EXPECT_THAT(form.body, HasSubstr("formaction=\"/admin/article/preview\""));
  const HttpReply script = Get("/js/editor.js");
  EXPECT_EQ(script.status, 200);
  EXPECT_THAT(script.body, HasSubstr("localStorage"));
  ASSERT_EQ(PostForm("/admin/article/add", LongRead("plain")).status, 302);
  EXPECT_EQ(Get("/article/plain").status, 200);
}

TEST_F(LongReadPagesByDefault, ShowTheTextAsStored) {
  ASSERT_EQ(PostForm("/admin/article/add", LongRead("long")).status, 302);
  const HttpReply page = Get("/article/long");
  ASSERT_EQ(page.status, 200);
  EXPECT_THAT(page.body, HasSubstr("<div class=\"prose\">\n      <p>Вступление"));
  EXPECT_THAT(page.body, HasSubstr("<h2>Схема</h2>\n<p>Текст - &quot;в кавычках&quot;.</p>"));
  // The paragraph closes right after the date, where the reading time stands when it is on.
  EXPECT_THAT(page.body, HasSubstr("</time></p>"));
  EXPECT_THAT(Get("/").body, Not(HasSubstr("reading-time")));
  for (const char* added :
       {"class=\"toc\"", "heading-anchor", "чтения", "timeRequired", "series-nav"})
    EXPECT_THAT(page.body, Not(HasSubstr(added))) << added;
}

}  // namespace
}  // namespace admin_e2e
