/*
 * Posts articles written in Markdown through the admin form and follows them through storage, the
 * public page and the edit form. The source is kept in the markdown column and its rendered HTML
 * in the text column. Readers get the HTML with highlighting added, while the edit form gets the
 * source back. An article saved as HTML has NULL in the markdown column.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>

#include "tests/e2e/admin/admin_site.hpp"

namespace admin_e2e {
namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::Not;
using ::testing::Optional;

using MarkdownArticles = AdminSite;

// Covers a heading, bold text, a fenced SQL block, a table, a task list and raw HTML. The "<"
// inside the SQL shows whether escaping happens exactly once on the way to each page.
constexpr std::string_view kSource =
    "## Индексы\n\nСоставной индекс **ускоряет** выборку:\n\n"
    "```sql\nSELECT id FROM t WHERE a = 1 AND b < 2;\n```\n\n"
    "| колонка | тип |\n|---|---|\n| id | BIGINT |\n\n- [x] проверено\n\n"
    "<div class=\"note\">сырой HTML</div>\n";

// Starts from a form that passes validation and overwrites its text in place. Appending a second
// "text" entry would send the key twice.
Fields MarkdownArticle(std::string_view url, std::string_view source) {
  Fields fields = ValidArticle(url, "Заметка в Markdown");
  for (auto& [key, value] : fields) {
    if (key == "text") value = source;
  }
  fields.emplace_back("format", "markdown");
  return fields;
}

// The text area's content on the edit form, as the page escapes it.
std::string EditedText(const std::string& html) {
  // Finds the name attribute, then the ">" that ends that tag, and takes all up to the closing
  // tag. If the name is missing, find gives npos and adding 1 wraps to 0, so the result starts at
  // the top of the page instead of throwing.
  const std::string open = "name=\"text\"";
  const std::size_t tag = html.find(open);
  const std::size_t start = html.find('>', tag) + 1;
  return html.substr(start, html.find("</textarea>", start) - start);
}

TEST_F(MarkdownArticles, SaveRendersIntoTextShowsHighlightedAndEditsTheSource) {
  ASSERT_EQ(PostForm("/admin/article/add", MarkdownArticle("md", kSource)).status, 302);

  EXPECT_THAT(Column("SELECT markdown FROM article"), ElementsAre(std::string(kSource)));
  const std::string stored = Column("SELECT text FROM article").at(0);
  EXPECT_THAT(stored, HasSubstr("<h2>Индексы</h2>"));
  EXPECT_THAT(stored, HasSubstr("<pre><code class=\"language-sql\">SELECT id FROM t WHERE a = 1 "
                                "AND b &lt; 2;\n</code></pre>"));  // stored without highlighting
  EXPECT_THAT(stored, HasSubstr("<div class=\"note\">сырой HTML</div>"));

  const HttpReply page = Get("/article/md");
  ASSERT_EQ(page.status, 200);
  EXPECT_THAT(page.body, HasSubstr("<strong>ускоряет</strong>"));
  EXPECT_THAT(page.body, HasSubstr("<td>BIGINT</td>"));
  EXPECT_THAT(page.body, HasSubstr("type=\"checkbox\""));
  EXPECT_THAT(page.body, HasSubstr("<span class=\"hl-keyword\">SELECT</span>"));

  const HttpReply edit = Get("/admin/article/edit/1");
  ASSERT_EQ(edit.status, 200);
  // The source comes back with its fences and line breaks, and only the "<" is escaped for the
  // page.
  EXPECT_THAT(EditedText(edit.body),
              HasSubstr("```sql\nSELECT id FROM t WHERE a = 1 AND b &lt; 2;"));
  EXPECT_THAT(edit.body, HasSubstr("value=\"markdown\" checked"));
}

TEST_F(MarkdownArticles, SwitchingToHtmlDropsTheSourceAndHtmlArticlesNeverGetOne) {
  ASSERT_EQ(PostForm("/admin/article/add", MarkdownArticle("md", "*один*")).status, 302);
  Fields html = ValidArticle("md", "Теперь HTML");
  html.emplace_back("format", "html");
  ASSERT_EQ(PostForm("/admin/article/edit/1", html).status, 302);
  // Column is expected to give a database NULL as the text "NULL". A source left behind here would
  // no longer match the HTML in the text column.
  EXPECT_THAT(Column("SELECT markdown FROM article"), ElementsAre("NULL"));
  EXPECT_THAT(Column("SELECT text FROM article"), ElementsAre("<p>Текст статьи</p>"));
  EXPECT_THAT(Get("/admin/article/edit/1").body, HasSubstr("value=\"html\" checked"));

  // Without any format value the form is HTML, as it always was.
  ASSERT_EQ(PostForm("/admin/article/add", ValidArticle("plain", "HTML")).status, 302);
  EXPECT_THAT(Column("SELECT markdown FROM article WHERE url = 'plain'"), ElementsAre("NULL"));
}

TEST_F(MarkdownArticles, RulesApplyToTheSourceAndAFailedSaveKeepsItAsWritten) {
  HttpReply empty = PostForm("/admin/article/add", MarkdownArticle("md", ""));
  EXPECT_EQ(empty.status, 200);
  EXPECT_THAT(FieldError(empty.body, "text"), Optional(std::string("Текст обязательное поле")));

  // The first post takes the url "md", so the second, identical one is refused and shows the form
  // again. Its text area must hold the Markdown as typed, not the HTML rendered from it.
  Fields taken = MarkdownArticle("md", "# Заголовок");
  ASSERT_EQ(PostForm("/admin/article/add", taken).status, 302);
  HttpReply again = PostForm("/admin/article/add", taken);
  EXPECT_EQ(again.status, 200);
  EXPECT_EQ(EditedText(again.body), "# Заголовок");
  EXPECT_THAT(again.body, HasSubstr("value=\"markdown\" checked"));
  EXPECT_EQ(Count("article"), 1u);
}

TEST_F(MarkdownArticles, HostileSourcesAreSavedAndShown) {
  // Twenty thousand nested quotes: a renderer that recurses once per level could run out of stack
  // on such a source.
  const std::string nested = std::string(20'000, '>') + " глубоко";
  std::string lists;
  // The indent runs from 0 to 39 spaces and starts over, 50 times in all, so list items keep
  // nesting and falling back.
  for (int i = 0; i < 2'000; ++i)
    lists += std::string(static_cast<std::size_t>(i % 40), ' ') + "- x\n";
  // A complete block in an unknown language, followed by a run of 3,000 backticks that nothing
  // closes.
  const std::string fences = "```klingon\nqapla\n```\n" + std::string(3'000, '`');
  int n = 0;
  for (const std::string& source : {nested, lists, fences}) {
    const std::string url = "hostile" + std::to_string(++n);
    ASSERT_EQ(PostForm("/admin/article/add", MarkdownArticle(url, source)).status, 302) << url;
    EXPECT_EQ(Get("/article/" + url).status, 200) << url;
  }
  // The third source is the one with the fences. Its first block must survive the odd run of
  // backticks after it.
  EXPECT_THAT(Get("/article/hostile3").body,
              HasSubstr("<pre><code class=\"language-klingon\">qapla\n</code></pre>"));
}

}  // namespace
}  // namespace admin_e2e
