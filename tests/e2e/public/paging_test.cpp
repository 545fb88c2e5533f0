// PAGE_SIZE splits the main and tag pages into pages of their own.

#include <gtest/gtest.h>

#include <optional>
#include <regex>
#include <string>
#include <vector>

#include "tests/e2e/public/page_head.hpp"
#include "tests/e2e/public/site.hpp"

namespace {

using e2e::Contains;
using e2e::Get;

// The article slugs of the cards, in page order.
std::vector<std::string> Cards(const std::string& html) {
  // Matches the class together with the address, so article links outside the cards, such as those
  // of a sidebar, are not counted.
  static const std::regex kCard(R"re(class="card__link" href="/article/([^"]+)")re");
  std::vector<std::string> slugs;
  for (auto it = std::sregex_iterator(html.begin(), html.end(), kCard);
       it != std::sregex_iterator(); ++it) {
    slugs.push_back((*it)[1]);
  }
  return slugs;
}

// Opens a database for each test but leaves the server to Start, because tests insert their rows
// first and choose their own PAGE_SIZE.
class Paging : public ::testing::Test {
 protected:
  void SetUp() override { BLOG_OPEN_TEST_DATABASE(db_); }

  // The extra lines are appended to the common site configuration. The chosen port is stored in
  // port_, so requests make sense only after this call.
  void Start(const std::vector<std::string>& extra) {
    port_ = test_support::FreePort();
    test_support::AppOptions options;
    options.config = e2e::SiteConfig(port_, db_->Settings());
    e2e::Append(options.config, extra);
    ASSERT_TRUE(e2e::StartSite(app_, options));
  }

  // Five articles a1 (oldest) to a5, all with the tag "t".
  void AddFive() {
    // The day is the article number, so a5 is the newest and a newest-first list reads a5, a4, a3,
    // a2, a1.
    const auto tag = e2e::InsertTag(*db_, "t", "Тег");
    for (int i = 1; i <= 5; ++i) {
      e2e::Link(
          *db_,
          e2e::InsertArticle(*db_, {.url = "a" + std::to_string(i),
                                    .title = "Статья " + std::to_string(i),
                                    .publish = "2021-03-0" + std::to_string(i) + " 00:00:00"}),
          tag);
    }
  }

  std::unique_ptr<test_support::TestDatabase> db_;
  // Declared after db_ and therefore destroyed before it, so the App object is gone before the
  // database it was started on.
  std::optional<test_support::App> app_;
  int port_ = 0;
};

// Five articles at two per page give three pages: a5 a4, then a3 a2, then a1 alone. The first has
// no newer link and the last no older one.
TEST_F(Paging, PagesOfTwoWithLinksBothWaysAndTheirOwnCanonicalAddress) {
  AddFive();
  Start({"PAGE_SIZE=2", "SITE_URL=https://blog.example.test"});
  struct Case {
    std::string target;
    std::vector<std::string> cards;
    std::string newer, older, canonical;
  };
  // The newer link of page 2 is the bare address, not "?page=1". Foreign parameters such as "utm"
  // are left out of links and canonical address, and "/TAG/T/" is given its canonical form
  // "/tag/t".
  for (const Case& c : std::vector<Case>{
           {"/", {"a5", "a4"}, "", "/?page=2", "https://blog.example.test/"},
           {"/?page=2", {"a3", "a2"}, "/", "/?page=3", "https://blog.example.test/?page=2"},
           {"/?utm=x&page=3", {"a1"}, "/?page=2", "", "https://blog.example.test/?page=3"},
           {"/TAG/T/", {"a5", "a4"}, "", "/tag/t?page=2", "https://blog.example.test/tag/t"},
           {"/tag/t?page=3", {"a1"}, "/tag/t?page=2", "", "https://blog.example.test/tag/t?page=3"},
       }) {
    SCOPED_TRACE(c.target);
    auto reply = Get(port_, c.target);
    ASSERT_EQ(reply.status, 200) << reply.body;
    EXPECT_EQ(Cards(reply.body), c.cards);
    // An empty address: the page has no such link at all.
    if (c.newer.empty()) {
      EXPECT_FALSE(Contains(reply.body, "Новее") || Contains(reply.body, "rel=\"prev\""));
    } else {
      EXPECT_TRUE(Contains(reply.body, "href=\"" + c.newer + "\" rel=\"prev\">← Новее</a>"));
    }
    if (c.older.empty()) {
      EXPECT_FALSE(Contains(reply.body, "Старше") || Contains(reply.body, "rel=\"next\""));
    } else {
      EXPECT_TRUE(Contains(reply.body, "href=\"" + c.older + "\" rel=\"next\">Старше →</a>"));
    }
    EXPECT_EQ(e2e::ParseHead(reply.body).canonical, c.canonical);
  }
  // The count is that of the whole tag, not of the two articles on this page.
  EXPECT_TRUE(Contains(Get(port_, "/tag/t?page=2").body, "Статей с этим тегом: 5."));
  EXPECT_TRUE(Contains(Get(port_, "/?page=2").body, "<title>Список статей, страница 2 — "));
}

TEST_F(Paging, EdgesOfThePageNumber) {
  AddFive();
  e2e::InsertTag(*db_, "empty", "Пустой");
  Start({"PAGE_SIZE=2"});
  // The first page has one address only: "/tag/t?page=1" is sent to "/tag/t", the part before the
  // question mark. "01" counts as 1 as well.
  for (const char* target : {"/?page=1", "/?page=01", "/tag/t?page=1"}) {
    auto reply = Get(port_, target);
    EXPECT_EQ(reply.status, 302) << target;
    EXPECT_EQ(reply.Header("Location"),
              std::string(target).substr(0, std::string(target).find('?')));
  }
  // Page 4 lies past the three that exist. Signs, trailing letters, an empty value and the escape
  // %32 for the digit 2 are not accepted as numbers. 18446744073709551615 is 2^64 - 1, the largest
  // unsigned 64-bit value, where adding one wraps to 0.
  for (const char* target :
       {"/?page=4", "/?page=0", "/?page=-1", "/?page=+2", "/?page=2x", "/?page=", "/?page",
        "/?page=%32", "/?page=99999999999999999999999", "/?page=18446744073709551615",
        "/tag/t?page=4", "/tag/empty?page=2", "/tag/nope?page=2"}) {
    auto reply = Get(port_, target);
    EXPECT_EQ(reply.status, 404) << target;
  }
  // The first page of an empty list renders empty.
  EXPECT_EQ(Get(port_, "/tag/empty").status, 200);
  // Page 3 is the last one that exists, the counterpart of the refused page 4.
  EXPECT_EQ(Get(port_, "/?page=3").status, 200);
}

// With no PAGE_SIZE the list is whole, so even a value that is no number gives 200 and all five
// cards instead of a 404.
TEST_F(Paging, WithoutAPageSizeThePageParameterIsIgnored) {
  AddFive();
  Start({});
  for (const char* target : {"/?page=2", "/?page=junk", "/tag/t?page=9"}) {
    auto reply = Get(port_, target);
    EXPECT_EQ(reply.status, 200) << target;
    EXPECT_EQ(Cards(reply.body).size(), 5u) << target;
    EXPECT_FALSE(Contains(reply.body, "rel=\"next\"")) << target;
  }
}

// A list without articles still has page 1, so only page 2 is missing.
TEST_F(Paging, EmptyMainPageHasItsFirstPageOnly) {
  Start({"PAGE_SIZE=2"});
  EXPECT_EQ(Get(port_, "/").status, 200);
  EXPECT_EQ(Get(port_, "/?page=2").status, 404);
}

}  // namespace
