// The head of each public page: its own title, the canonical address, the feeds, Open Graph
// and the structured data, with and without a configured base address.

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "tests/e2e/public/page_head.hpp"
#include "tests/e2e/public/site.hpp"

namespace {

using e2e::Get;
using e2e::ParseHead;
using nlohmann::json;

// The address has a port, so a link that loses it fails the comparisons below.
constexpr std::string_view kBase = "https://blog.example.test:8443";
// Ends the script and the attribute, opens a comment, and holds a line separator (U+2028).
const std::string kHostileTitle =
    "Заголовок </script><script>alert(1)</script> \"q\" & 'a' <!-- \xE2\x80\xA8 конец";

// Each test inserts its article before starting the site, then fetches pages and takes their heads
// apart with ParseHead. app_ follows db_ so that it is destroyed first.
class PageHeads : public ::testing::Test {
 protected:
  void SetUp() override { BLOG_OPEN_TEST_DATABASE(db_); }

  void Start(const std::vector<std::string>& extra) {
    port_ = test_support::FreePort();
    test_support::AppOptions options;
    options.config = e2e::SiteConfig(port_, db_->Settings());
    e2e::Append(options.config, extra);
    ASSERT_TRUE(e2e::StartSite(app_, options));
  }

  // An article with a hostile title, an image under the site and two tags.
  void AddArticle() {
    // Markup characters are put into each text that ends up in an attribute or in the structured
    // data, so missing escaping in any of these places shows up as a changed value. The image is a
    // path under the site, which the page has to turn into an absolute address.
    const auto id = e2e::InsertArticle(*db_, {.url = "cache-notes",
                                              .title = kHostileTitle,
                                              .publish = "2021-03-05 10:20:30",
                                              .preview = "Анонс",
                                              .metaKeywords = "кэш, <b>",
                                              .metaDescription = "Описание </script> & \"кавычки\"",
                                              .image = "/img/cache.svg"});
    e2e::Link(*db_, id, e2e::InsertTag(*db_, "cpp", "C++"));
    // The second tag name holds markup as well. The linking order, "cpp" and then "web", is the
    // order the checks expect for the tags.
    e2e::Link(*db_, id, e2e::InsertTag(*db_, "web", "Веб <i>"));
  }

  // Expects exactly one structured-data block. The early return protects front() when there is
  // none and yields a null value, on which the callers' field checks then fail normally. Text that
  // is not valid JSON comes back as a discarded value.
  static json OnlyJsonLD(const e2e::PageHead& head) {
    EXPECT_EQ(head.jsonLD.size(), 1u);
    if (head.jsonLD.size() != 1) return {};
    return json::parse(head.jsonLD.front(), nullptr, false);
  }

  std::unique_ptr<test_support::TestDatabase> db_;
  std::optional<test_support::App> app_;
  int port_ = 0;
};

TEST_F(PageHeads, ArticlePageDescribesItselfUnderItsStoredAddress) {
  AddArticle();
  // The base address ends in a slash here, yet the expected addresses have a single one before
  // "article", so joining must not double it.
  Start({"SITE_URL=" + std::string(kBase) + "/", "SITE_AUTHOR=Иван Петров"});
  const std::string canonical = std::string(kBase) + "/article/cache-notes";

  // Three addresses of one page name the same canonical one.
  for (const char* target :
       {"/article/cache-notes", "/ARTICLE/Cache-Notes/", "/article/cache-notes?y=1"}) {
    SCOPED_TRACE(target);
    auto reply = Get(port_, target);
    ASSERT_EQ(reply.status, 200);
    // Not const, because the check of the tags uses operator[] on the meta map.
    e2e::PageHead head = ParseHead(reply.body);
    EXPECT_EQ(head.canonical, canonical);
    // The title is compared after unescaping, so equality shows that the hostile text was escaped
    // and reads back unchanged. The site title is added only here, and og:title must hold the
    // article's title alone.
    EXPECT_EQ(head.title, kHostileTitle + " — " + std::string(e2e::kSiteTitle));
    EXPECT_EQ(head.One("og:title"), kHostileTitle);
    EXPECT_EQ(head.One("og:type"), "article");
    EXPECT_EQ(head.One("og:url"), canonical);
    EXPECT_EQ(head.One("og:locale"), "ru_RU");
    EXPECT_EQ(head.One("og:site_name"), e2e::kSiteTitle);
    EXPECT_EQ(head.One("og:description"), "Описание </script> & \"кавычки\"");
    EXPECT_EQ(head.One("og:image"), std::string(kBase) + "/img/cache.svg");
    EXPECT_EQ(head.One("article:published_time"), "2021-03-05T10:20:30Z");
    // The property is repeated, once for each tag, so the whole list is compared; One() would
    // report it as not single.
    EXPECT_EQ(head.meta["article:tag"], (std::vector<std::string>{"C++", "Веб <i>"}));
    EXPECT_EQ(head.One("twitter:card"), "summary_large_image");
    EXPECT_EQ(head.feeds, std::vector<std::string>{"/feed.xml"});

    json ld = OnlyJsonLD(head);
    ASSERT_FALSE(ld.is_discarded()) << head.jsonLD.front();
    EXPECT_EQ(ld["@context"], "https://schema.org");
    EXPECT_EQ(ld["@type"], "BlogPosting");
    // The JSON parser has already undone the escapes, so this must equal the stored title,
    // including its closing script tag and line separator.
    EXPECT_EQ(ld["headline"], kHostileTitle);
    EXPECT_EQ(ld["description"], "Описание </script> & \"кавычки\"");
    EXPECT_EQ(ld["datePublished"], "2021-03-05T10:20:30Z");
    EXPECT_EQ(ld["image"], std::string(kBase) + "/img/cache.svg");
    EXPECT_EQ(ld["keywords"], "кэш, <b>");
    EXPECT_EQ(ld["author"]["name"], "Иван Петров");
    EXPECT_EQ(ld["publisher"]["name"], e2e::kSiteTitle);
    // The structured data must name the same address as the canonical link, whichever of the three
    // spellings was requested.
    EXPECT_EQ(ld["mainEntityOfPage"]["@id"], canonical);

    // The hostile text never becomes markup: one script element, no raw separator.
    EXPECT_FALSE(e2e::Contains(reply.body, "<script>alert")) << reply.body;
    EXPECT_FALSE(e2e::Contains(reply.body, "\xE2\x80\xA8</")) << reply.body;
    // The article's own tags, and its date for machines.
    EXPECT_TRUE(e2e::Contains(reply.body, R"(<time datetime="2021-03-05">5 марта 2021</time>)"));
    EXPECT_TRUE(e2e::Contains(reply.body, "aria-label=\"Теги статьи\""));
    EXPECT_TRUE(e2e::Contains(reply.body, "Веб &lt;i&gt;"));
  }
}

TEST_F(PageHeads, MainTagAndErrorPages) {
  AddArticle();
  Start({"SITE_URL=" + std::string(kBase)});

  // The query parameter is there to show that it does not get into the canonical address.
  e2e::PageHead main = ParseHead(Get(port_, "/?utm=1").body);
  EXPECT_EQ(main.title, e2e::kSiteTitle);
  EXPECT_EQ(main.canonical, std::string(kBase) + "/");
  EXPECT_EQ(main.One("og:type"), "website");
  EXPECT_EQ(main.feeds, std::vector<std::string>{"/feed.xml"});
  json site = OnlyJsonLD(main);
  EXPECT_EQ(site["@type"], "WebSite");
  EXPECT_EQ(site["url"], std::string(kBase) + "/");

  // Upper case and a closing slash are accepted, while the canonical address and the feed link use
  // the stored lower-case form.
  e2e::PageHead tag = ParseHead(Get(port_, "/tag/WEB/").body);
  EXPECT_EQ(tag.title, "Веб <i> — " + std::string(e2e::kSiteTitle));
  EXPECT_EQ(tag.canonical, std::string(kBase) + "/tag/web");
  EXPECT_EQ(tag.One("og:title"), "Веб <i>");
  // A tag page offers the main feed first and its own feed second.
  EXPECT_EQ(tag.feeds, (std::vector<std::string>{"/feed.xml", "/tag/web/feed.xml"}));
  EXPECT_TRUE(tag.jsonLD.empty());

  auto icon = Get(port_, "/favicon.ico");
  EXPECT_EQ(icon.status, 200);
  // The length is given explicitly because the first byte is zero. Built from the literal alone
  // the string would be empty, and any body starts with an empty string.
  EXPECT_TRUE(icon.body.starts_with(std::string("\0\0\1\0", 4))) << "an icon file";

  auto missing = Get(port_, "/no-such-page");
  EXPECT_EQ(missing.status, 404);
  e2e::PageHead error = ParseHead(missing.body);
  EXPECT_EQ(error.title, "Страница не найдена — " + std::string(e2e::kSiteTitle));
  EXPECT_NE(error.One("description"), "");
  // An error page stands for no address of its own, so it has neither a canonical link nor Open
  // Graph data.
  EXPECT_EQ(error.canonical, "");
  EXPECT_FALSE(error.Has("og:title"));
}

// SITE_URL is the only accepted source for absolute addresses. Without it the canonical link,
// feeds, og:url and og:image are left out, even though the article does have an image.
TEST_F(PageHeads, WithoutABaseAddressNothingAbsoluteIsBuilt) {
  AddArticle();
  Start({});
  for (const char* target : {"/", "/tag/cpp", "/article/cache-notes"}) {
    SCOPED_TRACE(target);
    // A client-chosen Host must not find its way into the page.
    auto reply = e2e::Fetch(port_, "GET", target, {{"Host", "evil.example"}});
    ASSERT_EQ(reply.status, 200);
    e2e::PageHead head = ParseHead(reply.body);
    EXPECT_EQ(head.canonical, "");
    EXPECT_TRUE(head.feeds.empty());
    EXPECT_FALSE(head.Has("og:url"));
    EXPECT_FALSE(head.Has("og:image"));
    EXPECT_FALSE(e2e::Contains(reply.body, "evil.example"));
    // The tag page has no structured data, so this loop may run zero times. Where a block exists,
    // it must stay valid JSON without the fields that need an address.
    for (const std::string& ld : head.jsonLD) {
      json parsed = json::parse(ld, nullptr, false);
      EXPECT_FALSE(parsed.is_discarded()) << ld;
      EXPECT_FALSE(parsed.contains("url"));
      EXPECT_FALSE(parsed.contains("mainEntityOfPage"));
    }
  }
}

}  // namespace
