/*
 * Checks that code is highlighted when the article page is built, not when the text is stored: the
 * page carries the highlighting spans while the database column keeps the plain text.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>

#include "tests/e2e/admin/admin_site.hpp"

namespace admin_e2e {
namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;

using HighlightedCode = AdminSite;

// One block in a language the highlighter knows and one it does not, which must pass through
// unchanged. The text goes between single quotes in an SQL statement below, so it must not contain
// a single quote.
constexpr std::string_view kCodeArticle =
    "<p>Запрос:</p><pre><code class=\"language-sql\">SELECT id FROM t WHERE a &lt; 3;</code></pre>"
    "<pre><code class=\"language-klingon\">qapla 1</code></pre>";

TEST_F(HighlightedCode, ShowsOnThePageWhileTheStoredTextStaysPlain) {
  AddArticle(1, "code", "Код");
  Exec("UPDATE article SET text = '" + std::string(kCodeArticle) + "' WHERE id = 1");

  for (int request = 0; request < 2; ++request) {  // the miss that builds, then the hit
    HttpReply page = Get("/article/code");
    ASSERT_EQ(page.status, 200);
    EXPECT_THAT(page.body, HasSubstr("<pre><code class=\"language-sql\"><span class=\"hl-keyword\">"
                                     "SELECT</span>"));
    EXPECT_THAT(page.body, HasSubstr("&lt;"));
    EXPECT_THAT(page.body, HasSubstr("<pre><code class=\"language-klingon\">qapla 1</code></pre>"));
    EXPECT_THAT(page.body, HasSubstr("<script src=\"/js/code.js"));
  }
  EXPECT_THAT(Column("SELECT text FROM article"), ElementsAre(std::string(kCodeArticle)));
}

}  // namespace
}  // namespace admin_e2e
