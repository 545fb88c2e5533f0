/*
 * Imports a WordPress export into a running site and checks the report, the stored rows, the new
 * pages and the redirects from the old addresses. One test follows a single import in detail, one
 * repeats the import and then deletes an article, and one feeds inputs that must be refused. The
 * program writes to the database the server reads, so its effects are seen both through SQL and
 * through HTTP.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "tests/e2e/import/import_site.hpp"

namespace import_e2e {
namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::Not;

using admin_e2e::HttpReply;
using WordPressImport = ImportSite;

const std::string kExport = (kFixtures / "wordpress.xml").string();

TEST_F(WordPressImport, PostsBecomeArticlesWithTheirPicturesTagsAndOldAddresses) {
  // This article takes the slug "clash" before the import, which forces post 104 to become
  // "clash-2".
  AddArticle(1, "clash", "Был раньше");
  const auto uploads =
      Zip("uploads.zip", {{"wp-content/uploads/2019/05/cover.png", Read(kFixtures / "cover.png")}});
  const ImportRun run = Import({"-wordpress", kExport, "-pictures", uploads.string()});
  ASSERT_EQ(run.status, 0) << run.err;
  // The six articles are posts 101, 102, 104, 105, 106 and 108. Number 103 is a page and 107 has
  // no valid date, so both are reported but not stored.
  for (const char* line :
       {"статей: 6\n", "тегов: 2\n", "картинок: 1\n", "страниц (не импортированы): 1\n",
        "комментариев (пропущены): 2\n", "- страница 103 «Обо мне» не импортирована\n",
        "- запись 102 «Черновик с шорткодами»: шорткод [gallery] оставлен текстом\n",
        "- запись 102 «Черновик с шорткодами»: ссылка на картинку оставлена как есть: "
        "https://old.example.ru/wp-content/uploads/2019/05/missing.png\n",
        "- запись 101 «Привет, мир»: адрес «privet-mir» записан латиницей\n",
        "- запись 104 «Занятый адрес»: адрес «clash» занят, записана как «clash-2»\n",
        "- запись 105 «Личное»: личная запись, импортирована неактивной\n",
        "- запись 107 «Несуществующий день»: пропущена (нет даты публикации или такого дня)\n",
        "- запись 108 «Под паролем»: запись защищена паролем, импортирована неактивной\n"})
    EXPECT_THAT(run.out, HasSubstr(line));

  // Ordering by id gives the order of insertion: the article added by hand, then the six posts in
  // the order of the export. The draft, the private post and the password-protected one must have
  // is_active 0.
  EXPECT_THAT(
      Column("SELECT CONCAT(url, ' ', publish_time, ' ', is_active) FROM article ORDER BY id"),
      ElementsAre("clash 2024-01-10 08:30:00 1", "privet-mir 2019-05-12 07:00:00 1",
                  "draft-post 2020-01-02 03:04:05 0", "clash-2 2021-03-04 09:00:00 1",
                  "private-note 2021-04-01 09:00:00 0", "search 2021-05-01 09:00:00 1",
                  "locked 2021-06-01 09:00:00 0"));
  const HttpReply article = Get("/article/privet-mir");
  ASSERT_EQ(article.status, 200);
  EXPECT_THAT(article.body, HasSubstr("<p>Первая запись с блоками.</p>"));
  EXPECT_THAT(article.body, HasSubstr("<img src=\"/media/1-cover.png\" alt=\"схема\"/>"));
  // The block marks of the WordPress editor must not reach the page, though the paragraph they
  // surround does.
  EXPECT_THAT(article.body, Not(HasSubstr("wp:paragraph")));
  EXPECT_THAT(article.body, HasSubstr("Базы данных"));
  const HttpReply picture = Get("/media/1-cover.png");
  EXPECT_EQ(picture.status, 200);
  EXPECT_EQ(picture.body, Read(kFixtures / "cover.png"));
  EXPECT_THAT(Get("/tag/bazy-dannykh").body, HasSubstr("/article/privet-mir"));
  // The draft was imported, but as an inactive article, so its address answers like one that does
  // not exist.
  admin_e2e::ExpectNotFoundPage(Get("/article/draft-post"));

  struct Moved {
    const char* old;
    const char* now;
  };
  // The first two addresses are the same path with upper-case and lower-case percent escapes, with
  // and without the final slash; both must match. The number in "p" must be found even when it is
  // not the first parameter, and an old category leads to the tag made from it.
  for (const Moved& m : {
           Moved{"/2019/05/%D0%BF%D1%80%D0%B8%D0%B2%D0%B5%D1%82-%D0%BC%D0%B8%D1%80/",
                 "/article/privet-mir"},
           Moved{"/2019/05/%d0%bf%d1%80%d0%b8%d0%b2%d0%b5%d1%82-%d0%bc%d0%b8%d1%80",
                 "/article/privet-mir"},
           Moved{"/?p=101", "/article/privet-mir"},
           Moved{"/?utm_source=forum&p=104", "/article/clash-2"},
           Moved{"/2021/03/clash/", "/article/clash-2"},
           Moved{"/category/%d0%b1%d0%b0%d0%b7%d1%8b-%d0%b4%d0%b0%d0%bd%d0%bd%d1%8b%d1%85/",
                 "/tag/bazy-dannykh"},
       }) {
    const HttpReply moved = Get(m.old);
    EXPECT_EQ(moved.status, 301) << m.old;
    EXPECT_EQ(moved.Header("Location"), m.now) << m.old;
  }
  // The routes come first: the old "/search/" of post 106 is still the search page, the main
  // page with its own parameters is the main page, and other paths are not found.
  EXPECT_EQ(Get("/search").status, 200);
  // A status of 200 alone would not tell the search page from the imported article with the slug
  // "search", so the text of post 106 must be absent.
  EXPECT_THAT(Get("/search").body, Not(HasSubstr("Запись, чей старый адрес")));
  EXPECT_EQ(Get("/?page=1").status, 200);
  EXPECT_EQ(Get("/clash").status, 301);
  admin_e2e::ExpectNotFoundPage(Get("/2019/05/nothing/"));
  // A post number that was not imported does not lead to an error: the parameter is ignored and
  // the main page is shown.
  EXPECT_EQ(Get("/?p=999").status, 200);
  const std::string sitemap = Get("/sitemap.xml").body;
  EXPECT_THAT(sitemap, HasSubstr("https://blog.example.ru/article/privet-mir"));
  // Old addresses only redirect, so the sitemap must name the new ones and none of the old date or
  // category paths.
  EXPECT_THAT(sitemap, Not(HasSubstr("2019/05")));
  EXPECT_THAT(sitemap, Not(HasSubstr("category")));
}

TEST_F(WordPressImport, RunningItAgainDoublesNothingAndDeletedArticlesLoseTheirOldAddresses) {
  ASSERT_EQ(Import({"-wordpress", kExport}).status, 0);
  // Joins the row counts of six tables into one string, so a single comparison before and after
  // the second run shows a duplicate in any of them.
  auto counts = [&] {
    return Column(
        "SELECT CONCAT((SELECT COUNT(*) FROM article), ' ', (SELECT COUNT(*) FROM tag), ' ', "
        "(SELECT COUNT(*) FROM article_tag), ' ', (SELECT COUNT(*) FROM old_address), ' ', "
        "(SELECT COUNT(*) FROM import_source), ' ', (SELECT COUNT(*) FROM media))");
  };
  const auto before = counts();
  const std::string old = "/2019/05/%d0%bf%d1%80%d0%b8%d0%b2%d0%b5%d1%82-%d0%bc%d0%b8%d1%80/";
  // This request makes the server answer the old address once before the deletion. Without it the
  // last check would not show that an answer already kept is dropped too.
  EXPECT_EQ(Get(old).status, 301);
  const ImportRun again = Import({"-wordpress", kExport});
  ASSERT_EQ(again.status, 0) << again.err;
  // The same six posts are recognised, so none is new.
  EXPECT_THAT(again.out, HasSubstr("статей: 0\nуже импортированных ранее: 6\n"));
  EXPECT_EQ(counts(), before);

  // The kept answer goes with the page cache, which the deletion empties.
  const std::string id = Column("SELECT id FROM article WHERE url = 'privet-mir'").at(0);
  ASSERT_EQ(PostForm("/admin/article/delete/" + id, {}).status, 302);
  admin_e2e::ExpectNotFoundPage(Get(old));
}

TEST_F(WordPressImport, RefusedInputsWriteNothing) {
  const std::string wxr = Read(kExport);
  // Keeps the start of the real export up to its channel element, so the entity case looks like a
  // WordPress file until the forbidden declaration appears.
  const std::string head = wxr.substr(0, wxr.find("<channel>"));
  struct Case {
    std::string name;
    std::vector<std::string> args;
    std::string error;
  };
  // The input files and archives are written while this list is built, before the first run. The
  // truncated case keeps two thirds of the export, so 3000 bytes would become 2000. The last
  // archive holds one entry of 20 << 20, that is 20971520, zero bytes. In the two archive cases
  // the export itself is good, so the refusal has to come from the archive.
  const std::vector<Case> cases = {
      {"doctype",
       {"-wordpress", File("doctype.xml",
                           "<?xml version=\"1.0\"?>\n<!DOCTYPE rss [<!ENTITY a "
                           "\"a\"><!ENTITY b \"&a;&a;&a;&a;\">]>\n" +
                               wxr.substr(wxr.find("<rss")))
                          .string()},
       "entity"},
      {"entity",
       {"-wordpress", File("entity.xml", head + "<channel><item><!ENTITY x SYSTEM "
                                                "\"file:///etc/passwd\"><title>&x;</title></item>"
                                                "</channel></rss>")
                          .string()},
       "entity"},
      {"truncated",
       {"-wordpress", File("cut.xml", wxr.substr(0, wxr.size() * 2 / 3)).string()},
       "cut"},
      {"other format",
       {"-wordpress", File("atom.xml",
                           "<?xml version=\"1.0\"?><feed xmlns=\"http://www.w3.org/2005/Atom\">"
                           "<entry><title>x</title></entry></feed>")
                          .string()},
       "not a WordPress export"},
      {"json",
       {"-wordpress", File("ghost.json", "{\"db\": []}").string()},
       "not a WordPress export"},
      {"escaping zip",
       {"-wordpress", kExport, "-pictures", Zip("evil.zip", {{"../../evil.png", "x"}}).string()},
       "outside"},
      {"zip bomb",
       {"-wordpress", kExport, "-pictures",
        Zip("bomb.zip", {{"wp-content/uploads/a.png", std::string(20u << 20, '\0')}}).string()},
       "larger"},
  };
  // The cases share one database, and the tables are counted after each run, so a partly written
  // import is reported under the case that caused it.
  for (const Case& c : cases) {
    const ImportRun run = Import(c.args);
    EXPECT_EQ(run.status, 1) << c.name << ": " << run.out;
    EXPECT_THAT(run.err, HasSubstr(c.error)) << c.name;
    EXPECT_EQ(Count("article"), 0u) << c.name;
    EXPECT_EQ(Count("tag"), 0u) << c.name;
  }
  // Two steps up from a directory directly under the root end beside the root, which is where the
  // entry "../../evil.png" would land.
  EXPECT_FALSE(std::filesystem::exists(app_->Root().parent_path() / "evil.png"));
}

}  // namespace
}  // namespace import_e2e
