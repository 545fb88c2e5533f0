/*
 * Posts an unsaved article to the preview address and checks that the answer looks like the
 * reader's page, marked as a draft, while the database and the cached pages stay as they were. It
 * also checks that the preview asks for the login and refuses posts from another site.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>

#include "tests/e2e/admin/admin_site.hpp"

namespace admin_e2e {
namespace {

using ::testing::HasSubstr;
using ::testing::Not;

using ArticlePreview = AdminSite;

// Must appear on the preview and must not appear on the page readers get.
constexpr std::string_view kDraftBanner = "Черновик: так статья будет выглядеть для читателей";

// Replaces the text of a valid article form in place and adds the format, so a test can send the
// same form as Markdown or HTML.
Fields Draft(std::string_view url, std::string_view text, std::string_view format) {
  Fields fields = ValidArticle(url, "Черновик статьи");
  for (auto& [key, value] : fields) {
    if (key == "text") value = text;
  }
  fields.emplace_back("format", std::string(format));
  return fields;
}

TEST_F(ArticlePreview, ShowsTheReaderPageAsADraftAndWritesNothing) {
  AddArticle(1, "kept", "Сохранённая");
  ASSERT_EQ(Get("/article/kept").status, 200);  // now cached

  // Uses the url of the stored, cached article on purpose: if the preview wrote to the table or
  // the cache, the checks on "kept" below would find the draft.
  const HttpReply preview =
      PostForm("/admin/article/preview",
               Draft("kept", "Новый **текст**\n\n```go\nfunc main() {}\n```", "markdown"));
  ASSERT_EQ(preview.status, 200);
  EXPECT_THAT(preview.body, HasSubstr(kDraftBanner));
  EXPECT_THAT(preview.body, HasSubstr("Новый <strong>текст</strong>"));
  EXPECT_THAT(preview.body, HasSubstr("<span class=\"hl-keyword\">func</span>"));
  EXPECT_THAT(preview.body, HasSubstr("5 марта 2024"));
  // The draft must not be kept by the browser or a proxy either.
  EXPECT_EQ(preview.Header("Cache-Control"), "no-store");

  EXPECT_EQ(Count("article"), 1u);
  EXPECT_EQ(Column("SELECT text FROM article").at(0), "<p>Тело</p>");
  const HttpReply page = Get("/article/kept");
  EXPECT_THAT(page.body, HasSubstr("<p>Тело</p>"));
  EXPECT_THAT(page.body, Not(HasSubstr(kDraftBanner)));

  // A new article's preview leaves no page behind either.
  ASSERT_EQ(PostForm("/admin/article/preview", Draft("fresh", "<p>html</p>", "html")).status, 200);
  // Had the preview stored or cached the new article, this address would answer with a page.
  EXPECT_EQ(Get("/article/fresh").status, 404);
  EXPECT_EQ(Count("article"), 1u);
}

TEST_F(ArticlePreview, IsBehindTheLoginAndTheCrossSiteRefusal) {
  const std::string body = EncodeForm(Draft("x", "<p>x</p>", "html"));
  EXPECT_EQ(Raw("POST", "/admin/article/preview",
                {{"Content-Type", "application/x-www-form-urlencoded"}}, body)
                .status,
            401);
  // PostForm supplies the login, so here the refusal is due to the Origin alone.
  EXPECT_EQ(PostForm("/admin/article/preview", Draft("x", "<p>x</p>", "html"),
                     {{"Origin", "http://evil.example"}})
                .status,
            403);
  // Only a post makes a preview; the test leaves open which other status a GET gets.
  EXPECT_NE(Get("/admin/article/preview").status, 200);
}

}  // namespace
}  // namespace admin_e2e
