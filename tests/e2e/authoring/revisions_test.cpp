/*
 * Checks that saving an article keeps its former version and that an old version can be brought
 * back. The tests post the edit form several times, read the article_revision table, then open a
 * revision page and post its hidden fields back through RestoreForm to the ordinary edit address.
 * A restore therefore takes the same path as any other save and leaves a revision itself. The
 * first article, series and revision are addressed by id 1, so the tables must start empty.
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

using ArticleRevisions = AdminSite;

// Starts from a form that is valid as it stands and overwrites its text in place; appending would
// send the field twice. Each tag id becomes a "tag" field of its own, as a group of checkboxes
// does. The url is the same in every call, so repeated saves concern one article.
Fields Article(std::string_view title, std::string_view text, std::string_view format,
               std::vector<std::string> tags = {}) {
  Fields fields = ValidArticle("rev", title);
  for (auto& [key, value] : fields) {
    if (key == "text") value = text;
  }
  fields.emplace_back("format", format);
  for (std::string& tag : tags) fields.emplace_back("tag", std::move(tag));
  return fields;
}

// The ampersand comes last on purpose: "&amp;lt;" must become the text "&lt;", while replacing
// "&amp;" first would turn it into "<". Searching on from at + 1 skips the character just written,
// so nothing is decoded twice in one pass.
std::string Unescaped(std::string text) {
  const std::pair<std::string_view, std::string_view> refs[] = {
      {"&#34;", "\""}, {"&#39;", "'"}, {"&lt;", "<"}, {"&gt;", ">"}, {"&amp;", "&"}};
  for (const auto& [ref, c] : refs) {
    for (std::size_t at = text.find(ref); at != std::string::npos; at = text.find(ref, at + 1))
      text.replace(at, ref.size(), c);
  }
  return text;
}

// The hidden fields of the revision page's restore form, as a browser would post them.
Fields RestoreForm(const std::string& page) {
  // Works on the text of the page, not on a parsed form: it takes each input whose attributes
  // begin with type and name in exactly this order and expects a value attribute after them.
  // Quotes inside a value are escaped, so the next plain quote ends it.
  Fields fields;
  constexpr std::string_view kInput = "<input type=\"hidden\" name=\"";
  for (std::size_t at = page.find(kInput); at != std::string::npos;
       at = page.find(kInput, at + 1)) {
    const std::size_t nameStart = at + kInput.size();
    const std::size_t nameEnd = page.find('"', nameStart);
    // 7 is the length of value=" and moves from the start of the attribute to its content.
    const std::size_t valueStart = page.find("value=\"", nameEnd) + 7;
    const std::size_t valueEnd = page.find('"', valueStart);
    fields.emplace_back(page.substr(nameStart, nameEnd - nameStart),
                        Unescaped(page.substr(valueStart, valueEnd - valueStart)));
  }
  return fields;
}

TEST_F(ArticleRevisions, EachSaveKeepsThePreviousVersionAndARestoreIsASaveOfItsOwn) {
  AddTag(1, "go", "Go");
  AddTag(2, "sql", "SQL");
  ASSERT_EQ(
      PostForm("/admin/article/add", Article("Первая", "раз\nдва\nтри\n", "markdown", {"1", "2"}))
          .status,
      302);
  EXPECT_EQ(Count("article_revision"), 0u);  // a new article has no earlier version
  // The second save changes title, text, format and tags at once, so the revision checked next can
  // only hold values taken before the update.
  ASSERT_EQ(PostForm("/admin/article/edit/1",
                     Article("Вторая", "<p>раз</p>\n<p>четыре</p>\n", "html", {"1"}))
                .status,
            302);
  // The tag ids are kept in the revision itself as the list "1,2", and the Markdown source is kept
  // rather than the HTML made from it.
  EXPECT_THAT(Column("SELECT CONCAT_WS('|', title, markdown, tag_ids, is_active, publish_time) "
                     "FROM article_revision"),
              ElementsAre("Первая|раз\nдва\nтри\n|1,2|1|2024-03-05 00:00:00"));

  const HttpReply edit = Get("/admin/article/edit/1");
  ASSERT_EQ(edit.status, 200);
  EXPECT_THAT(edit.body, HasSubstr("<h2 id=\"revisions-title\">Версии</h2>"));
  EXPECT_THAT(edit.body, HasSubstr("<td>Первая</td>"));
  EXPECT_THAT(edit.body, HasSubstr("href=\"/admin/article/edit/1/revision/1\""));

  // Tag 2 goes: the restore keeps the tags that still exist.
  Exec("DELETE FROM tag WHERE id = 2");
  const HttpReply revision = Get("/admin/article/edit/1/revision/1");
  ASSERT_EQ(revision.status, 200);
  // The comparison runs from the old version to the present one: lines only in the revision are
  // shown as removed, lines only in the current article as added.
  EXPECT_THAT(revision.body, HasSubstr("<del class=\"diff__removed\">- раз</del>"));
  EXPECT_THAT(revision.body,
              HasSubstr("<ins class=\"diff__added\">+ &lt;p&gt;четыре&lt;/p&gt;</ins>"));
  const Fields restore = RestoreForm(revision.body);
  EXPECT_THAT(restore, testing::Contains(std::pair<std::string, std::string>("tag", "1")));
  EXPECT_THAT(restore, Not(testing::Contains(std::pair<std::string, std::string>("tag", "2"))));

  ASSERT_EQ(PostForm("/admin/article/edit/1", restore).status, 302);
  EXPECT_THAT(Column("SELECT CONCAT_WS('|', title, markdown) FROM article"),
              ElementsAre("Первая|раз\nдва\nтри\n"));
  EXPECT_THAT(Column("SELECT tag_id FROM article_tag"), ElementsAre("1"));
  // The restore replaced the second version, so that one is now a revision too and can be brought
  // back in turn.
  EXPECT_THAT(Column("SELECT title FROM article_revision ORDER BY id"),
              ElementsAre("Первая", "Вторая"));
  // An unknown revision is 404, and so is revision 1 asked for under an article it does not belong
  // to.
  EXPECT_EQ(Get("/admin/article/edit/1/revision/99").status, 404);
  EXPECT_EQ(Get("/admin/article/edit/2/revision/1").status, 404);
}

TEST_F(ArticleRevisions, ARestoreBringsBackThePlaceInASeriesThatStillExists) {
  ASSERT_EQ(PostForm("/admin/series", {{"title", "Серия"}, {"url", "s"}}).status, 302);
  Fields placed = Article("В серии", "текст", "html");
  placed.insert(placed.end(), {{"series_form", "1"}, {"series", "1"}, {"series_position", "4"}});
  ASSERT_EQ(PostForm("/admin/article/add", placed).status, 302);
  Fields out = Article("Вне серии", "текст", "html");
  // series_form with an empty series takes the article out of its series. The place it had, part 4
  // of series 1, must survive in the revision.
  out.insert(out.end(), {{"series_form", "1"}, {"series", ""}, {"series_position", ""}});
  ASSERT_EQ(PostForm("/admin/article/edit/1", out).status, 302);
  EXPECT_EQ(Count("article_series"), 0u);
  EXPECT_THAT(Column("SELECT CONCAT(series_id, ':', series_position) FROM article_revision"),
              ElementsAre("1:4"));
  const Fields restore = RestoreForm(Get("/admin/article/edit/1/revision/1").body);
  ASSERT_EQ(PostForm("/admin/article/edit/1", restore).status, 302);
  EXPECT_THAT(Column("SELECT CONCAT(series_id, ':', position) FROM article_series"),
              ElementsAre("1:4"));
}

// Creating the article leaves no revision and 52 edits leave one each, titled 0 to 51. Keeping the
// newest 50 drops 0 and 1, so the lowest title left is 2, while the article itself is titled 52.
TEST_F(ArticleRevisions, TheNewestFiftyAreKeptAndAFailedSaveKeepsNone) {
  ASSERT_EQ(PostForm("/admin/article/add", Article("0", "текст", "html")).status, 302);
  for (int i = 1; i <= 52; ++i) {
    ASSERT_EQ(PostForm("/admin/article/edit/1", Article(std::to_string(i), "текст", "html")).status,
              302);
  }
  EXPECT_THAT(Column("SELECT COUNT(*) FROM article_revision"), ElementsAre("50"));
  // Titles are text, and as text "10" sorts before "2", hence the cast to a number.
  EXPECT_THAT(Column("SELECT MIN(CAST(title AS UNSIGNED)) FROM article_revision"),
              ElementsAre("2"));
  Fields untitled = Article("", "текст", "html");
  // A refused save shows the form again with status 200 instead of redirecting with 302, and must
  // not store a revision.
  EXPECT_EQ(PostForm("/admin/article/edit/1", untitled).status, 200);
  EXPECT_EQ(Count("article_revision"), 50u);
}

}  // namespace
}  // namespace admin_e2e
