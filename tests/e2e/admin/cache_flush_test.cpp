#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <chrono>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "tests/e2e/admin/admin_site.hpp"

namespace admin_e2e {
namespace {

using ::testing::HasSubstr;
using ::testing::Not;

// With CACHE_FLUSH=affected. Article 7 is published and linked to tag 1 ("used"); tag 2
// ("draft-only") is linked only to the unpublished article 8.
class AffectedFlush : public AdminSite {
 public:
  void SetUp() override {
    Open({.web = {}, .config = {"CACHE_FLUSH=affected", "SITE_URL=http://blog.test"}});
    AddTag(1, "used", "Используемый");
    AddTag(2, "draft-only", "Черновой");
    AddArticle(7, "seven", "Седьмая");
    AddArticle(8, "eight", "Восьмая", "2024-01-11 08:30:00", false);
    AddArticle(9, "nine", "Девятая", "2024-01-09 08:30:00");
    Link(7, 1);
    Link(8, 2);
  }

  // Requests every page, so that each is cached.
  void Cache(const std::vector<std::string>& paths) {
    for (const std::string& path : paths) ASSERT_EQ(Raw("GET", path).status, 200) << path;
  }

  // Changes article 7 behind the server's back: a page still cached shows neither its new
  // title nor its new date; a page built again shows one of them (the sitemap has only dates).
  void ChangeArticleUnseen(int round) {
    Exec("UPDATE article SET title = 'Изменена " + std::to_string(round) +
         "', publish_time = '2030-02-0" + std::to_string(round) + " 00:00:00' WHERE id = 7");
  }

  // The counter that tells other instances to empty their caches.
  std::string Generation() { return Column("SELECT generation FROM cache_generation").at(0); }

  bool ShowsTheChange(const std::string& path, int round) {
    const std::string body = Raw("GET", path).body;
    return body.contains("Изменена " + std::to_string(round)) ||
           body.contains("2030-02-0" + std::to_string(round));
  }
};

// The pages that no tag write can empty unless a published article has the tag.
const std::vector<std::string> kOtherPages = {"/", "/article/seven", "/feed.xml", "/sitemap.xml"};
const std::vector<std::string> kTagPages = {"/tag/used", "/tag/draft-only", "/TAG/Draft-Only",
                                            "/tag/used/feed.xml"};

TEST_F(AffectedFlush, AddingATagEmptiesNothingAndItsPageAppears) {
  Cache(kOtherPages);
  Cache(kTagPages);
  ExpectNotFoundPage(Raw("GET", "/tag/new"));  // not stored
  ChangeArticleUnseen(1);
  const std::string generation = Generation();

  HttpReply added = PostForm("/admin/tag/add", {{"tag", "Новый"}, {"url", "new"}});

  EXPECT_EQ(added.status, 302) << added.body;
  EXPECT_EQ(Generation(), generation);  // nothing for other instances to empty either
  for (const std::string& path : kOtherPages) EXPECT_FALSE(ShowsTheChange(path, 1)) << path;
  for (const std::string& path : kTagPages) EXPECT_FALSE(ShowsTheChange(path, 1)) << path;
  EXPECT_THAT(Raw("GET", "/tag/new").body, HasSubstr("Новый"));
}

TEST_F(AffectedFlush, EditingOrDeletingATagNoPublishedArticleHasEmptiesOnlyTagPages) {
  Cache(kOtherPages);
  Cache(kTagPages);
  ChangeArticleUnseen(1);

  const std::string generation = Generation();
  EXPECT_EQ(PostForm("/admin/tag/edit/2", {{"tag", "Переименован"}, {"url", "draft-only"}}).status,
            302);
  EXPECT_NE(Generation(), generation);  // other instances empty everything
  EXPECT_THAT(Raw("GET", "/tag/draft-only").body, HasSubstr("Переименован"));
  EXPECT_THAT(Raw("GET", "/TAG/Draft-Only").body, HasSubstr("Переименован"));
  for (const std::string& path : kOtherPages) EXPECT_FALSE(ShowsTheChange(path, 1)) << path;

  EXPECT_EQ(PostForm("/admin/tag/delete/2", {}).status, 302);
  ExpectNotFoundPage(Raw("GET", "/tag/draft-only"));
  for (const std::string& path : kOtherPages) EXPECT_FALSE(ShowsTheChange(path, 1)) << path;
}

TEST_F(AffectedFlush, EveryOtherWriteEmptiesEverything) {
  struct Case {
    std::string name;
    std::string path;
    Fields form;
  };
  const std::vector<Case> cases = {
      {"edit of a tag in use", "/admin/tag/edit/1", {{"tag", "Используемый 2"}, {"url", "used"}}},
      {"edit of another article", "/admin/article/edit/9", ValidArticle("nine", "Девятая 2")},
      {"added article", "/admin/article/add", ValidArticle("added", "Добавленная")},
      {"unpublished article published", "/admin/article/edit/8",
       ValidArticle("eight", "Восьмая 2")},
      {"delete of another article", "/admin/article/delete/9", {}},
      {"delete of a tag in use", "/admin/tag/delete/1", {}},
  };
  int round = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ++round;
    Cache(kOtherPages);
    ChangeArticleUnseen(round);
    const std::string generation = Generation();
    HttpReply saved = PostForm(c.path, c.form);
    ASSERT_EQ(saved.status, 302) << saved.body;
    EXPECT_NE(Generation(), generation);
    for (const std::string& path : kOtherPages) EXPECT_TRUE(ShowsTheChange(path, round)) << path;
  }
}

// The edit of a tag that only an unpublished article has meets the publication of that article
// by another transaction: the edit waits for it, sees the tag in use, and empties everything,
// so the sidebar of another article's cached page shows the new name.
TEST_F(AffectedFlush, ATagEditThatMeetsAPublicationWaitsAndEmptiesEverything) {
  ASSERT_THAT(Raw("GET", "/article/nine").body, Not(HasSubstr("Черновой")));  // cached
  Exec("BEGIN");
  Exec("UPDATE article SET is_active = 1 WHERE id = 8");
  std::optional<HttpReply> edited;
  bool waited = false;
  {
    std::jthread edit([&] {
      edited = PostForm("/admin/tag/edit/2", {{"tag", "Переименован"}, {"url", "draft-only"}});
    });
    for (int i = 0; i < 400 && !waited; ++i) {
      waited = !Query(
                    "SELECT ID FROM information_schema.PROCESSLIST WHERE INFO LIKE "
                    "'SELECT a.id FROM article_tag%'")
                    .empty();
      if (!waited) std::this_thread::sleep_for(std::chrono::milliseconds(25));
    }
    Exec("COMMIT");
  }
  EXPECT_TRUE(waited);
  ASSERT_TRUE(edited);
  EXPECT_EQ(edited->status, 302);
  EXPECT_THAT(Raw("GET", "/article/nine").body, HasSubstr("Переименован"));
}

}  // namespace
}  // namespace admin_e2e
