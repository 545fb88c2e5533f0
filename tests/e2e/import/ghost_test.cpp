/*
 * Runs the import program on a Ghost export and checks its printed report, the rows it leaves in
 * the database and the pages the server then gives. Inputs are first written into the server's
 * tree, the program then runs to its end, and only after that are the tables and pages read. The
 * first test imports the same export twice on one database, so its last checks depend on the rows
 * of the first run.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "tests/e2e/import/import_site.hpp"

namespace import_e2e {
namespace {

using admin_e2e::HttpReply;
using ::testing::ElementsAre;
using ::testing::HasSubstr;

using GhostImport = ImportSite;

const std::string kExport = (kFixtures / "ghost.json").string();

TEST_F(GhostImport, PostsWithHTMLOrOnlyTheEditorsDocumentBecomeArticles) {
  const auto images =
      Zip("images.zip", {{"content/images/2024/05/schema.png", Read(kFixtures / "cover.png")}});
  const ImportRun run = Import({"-ghost", kExport, "-pictures", images.string()});
  ASSERT_EQ(run.status, 0) << run.err;
  for (const char* line : {"статей: 2\n", "тегов: 2\n", "картинок: 1\n",
                           "- страница 6630a1f2c4b5d60001a1b2c3 «Обо мне» не импортирована\n",
                           "- запись 6630a1f2c4b5d60001a1b2c2 «Только Lexical»: нет HTML, текст "
                           "собран из lexical\n"})
    EXPECT_THAT(run.out, HasSubstr(line));
  // CONCAT gives NULL as soon as one part is NULL, so the two optional columns are turned into "-"
  // first. The second article has neither picture nor preview and ends in "- -".
  EXPECT_THAT(
      Column("SELECT CONCAT(url, ' ', publish_time, ' ', is_active, ' ', IFNULL(image, '-'), "
             "' ', IFNULL(preview_text, '-')) FROM article ORDER BY id"),
      ElementsAre("indeksy-v-mariadb 2024-05-12 07:30:00 1 /media/1-schema.png Когда "
                  "индекс помогает",
                  "tolko-lexical 2024-06-01 10:00:00 0 - -"));
  EXPECT_THAT(Column("SELECT text FROM article WHERE url = 'tolko-lexical'"),
              ElementsAre("<h2>Заголовок</h2>\n<p><strong>a &lt; b</strong> и <a "
                          "href=\"https://example.org/\">ссылка</a></p>\n<pre><code "
                          "class=\"language-go\">fmt.Println(1)</code></pre>\n"));
  const HttpReply page = Get("/article/indeksy-v-mariadb");
  ASSERT_EQ(page.status, 200);
  EXPECT_THAT(page.body, HasSubstr("<img src=\"/media/1-schema.png\" alt=\"\">"));
  EXPECT_THAT(page.body, HasSubstr("Базы данных"));
  // The old root-level address of the post leads to its new article page.
  EXPECT_EQ(Get("/indeksy-v-mariadb/").Header("Location"), "/article/indeksy-v-mariadb");
  EXPECT_THAT(Column("SELECT COUNT(*) FROM article_tag"), ElementsAre("3"));

  // Both posts are already known from the first run, so they are counted as imported earlier and
  // the table stays at two rows.
  EXPECT_THAT(Import({"-ghost", kExport}).out,
              HasSubstr("статей: 0\nуже импортированных ранее: 2\n"));
  EXPECT_EQ(Count("article"), 2u);
}

TEST_F(GhostImport, AnUnknownVersionOrAnotherFormatIsRefused) {
  std::string unknown = Read(kExport);
  // The 8 characters are the six of 5.82.0 and its two quotes. If the fixture had another version,
  // find would give npos and replace would throw, so the case cannot pass unnoticed.
  unknown.replace(unknown.find("\"5.82.0\""), 8, "\"7.0.0\"");
  const std::string cut = Read(kExport).substr(0, 600);
  for (const auto& [name, bytes, error] :
       std::vector<std::tuple<std::string, std::string, std::string>>{
           {"unknown.json", unknown, "unknown version: \"7.0.0\""},
           {"cut.json", cut, "no JSON document"},
           {"other.json", "{\"posts\": []}", "not a Ghost export"},
       }) {
    const ImportRun run = Import({"-ghost", File(name, bytes).string()});
    EXPECT_EQ(run.status, 1) << name;
    EXPECT_THAT(run.err, HasSubstr(error)) << name;
  }
  EXPECT_EQ(Count("article"), 0u);
}

}  // namespace
}  // namespace import_e2e
