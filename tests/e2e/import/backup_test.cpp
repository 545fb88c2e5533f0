/*
 * Proves that an export can rebuild the blog and that damaged or foreign archives change nothing.
 * Fill creates the content, the import tool writes an archive into a directory kept apart from the
 * site, and a second call to SetUp swaps in an empty database to restore into. The first test
 * compares the public pages from before and after; the second counts rows after each refused
 * archive. Fill has to run before the export, and the archive has to be written before SetUp is
 * called again.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <unistd.h>

#include <chrono>
#include <thread>

#include "tests/e2e/import/import_site.hpp"

namespace import_e2e {
namespace {

namespace fs = std::filesystem;
using admin_e2e::HttpReply;
using ::testing::HasSubstr;

// Serves both as the address to fetch and as the key in the map from PublicPages, so both must use
// this same encoded spelling.
constexpr const char* kSearch = "/search?q=%D0%B7%D0%B0%D0%BF%D0%B8%D1%81%D1%8C";

class Backup : public ImportSite {
 protected:
  void TearDown() override { fs::remove_all(kept_); }

  // A blog with imported articles, pictures and old addresses, and one written here in Markdown.
  void Fill() {
    const auto uploads = Zip(
        "uploads.zip", {{"wp-content/uploads/2019/05/cover.png", Read(kFixtures / "cover.png")}});
    ASSERT_EQ(Import({"-wordpress", (kFixtures / "wordpress.xml").string(), "-pictures",
                      uploads.string()})
                  .status,
              0);
    admin_e2e::Fields markdown = admin_e2e::ValidArticle("md", "Заметка в Markdown");
    // Replaces the text of the valid form with Markdown that has a heading and a code block. The
    // exact source is compared again after the restore.
    for (auto& [key, value] : markdown) {
      if (key == "text") value = "## Раздел\n\n```sql\nSELECT 1;\n```\n";
    }
    markdown.emplace_back("format", "markdown");
    // The series must exist before the article is saved, because the form refers to it by id 1.
    ASSERT_EQ(PostForm("/admin/series", {{"title", "Серия"}, {"url", "s"}}).status, 302);
    markdown.emplace_back("series_form", "1");
    markdown.emplace_back("series", "1");
    markdown.emplace_back("series_position", "1");
    ASSERT_EQ(PostForm("/admin/article/add", markdown).status, 302);
    // A second save keeps the first as a revision.
    for (auto& [key, value] : markdown) {
      if (key == "title") value = "Заметка в Markdown, вторая версия";
    }
    // The imported articles have already taken ids, so the new one's is looked up by its url.
    const std::string id = Column("SELECT id FROM article WHERE url = 'md'").at(0);
    ASSERT_EQ(PostForm("/admin/article/edit/" + id, markdown).status, 302);
    ASSERT_EQ(Count("article_revision"), 1u);
  }

  // Every public page of the blog, by address: its status, Location and body.
  std::map<std::string, std::string> PublicPages() {
    // Fixed addresses, among them a page that does not exist and old addresses that redirect.
    // Those of articles and tags are read from the database, so after a restore they reflect what
    // was really restored.
    std::vector<std::string> paths = {
        "/",         "/feed.xml",         "/sitemap.xml", "/robots.txt",     "/opensearch.xml",
        kSearch,     "/nothing",          "/?p=101",      "/2021/03/clash/", "/media/1-cover.png",
        "/series/s", "/series/s/feed.xml"};
    for (const std::string& url : Column("SELECT url FROM article"))
      paths.push_back("/article/" + url);
    for (const std::string& url : Column("SELECT url FROM tag")) {
      paths.push_back("/tag/" + url);
      paths.push_back("/tag/" + url + "/feed.xml");
    }
    std::map<std::string, std::string> pages;
    for (const std::string& path : paths) {
      const HttpReply reply = Get(path);
      // Location is part of the compared text, so a redirect to a different place is noticed even
      // when status and body agree.
      pages[path] =
          std::to_string(reply.status) + " " + reply.Header("Location") + "\n" + reply.body;
    }
    return pages;
  }

  fs::path Kept(const std::string& name) {
    fs::create_directories(kept_);
    return kept_ / name;
  }

  // The process id keeps runs at the same time apart. TearDown deletes the directory, so archives
  // last for one test.
  fs::path kept_ = fs::temp_directory_path() / ("backup-e2e-" + std::to_string(::getpid()));
};

TEST_F(Backup, RestoringAnExportIntoAnEmptyDatabaseGivesTheSamePublicPages) {
  ASSERT_NO_FATAL_FAILURE(Fill());
  const auto before = PublicPages();
  const fs::path archive = Kept("blog.tar.gz");
  const ImportRun exported = Import({"-export", archive.string()});
  ASSERT_EQ(exported.status, 0) << exported.err;
  // Six articles come from the WordPress file and one was written in Markdown.
  EXPECT_THAT(exported.out, HasSubstr("article: 7\n"));
  EXPECT_THAT(exported.out, HasSubstr("media: 1\n"));

  SetUp();  // a new, empty database and a server on it
  const ImportRun restored = Import({"-restore", archive.string()});
  ASSERT_EQ(restored.status, 0) << restored.err;
  EXPECT_EQ(Column("SELECT markdown FROM article WHERE url = 'md'").at(0),
            "## Раздел\n\n```sql\nSELECT 1;\n```\n");
  // The server's search index reads the restored articles from the change log, which it
  // looks at every second.
  for (int tries = 0; tries < 100 && Get(kSearch).body.find("/article/search") == std::string::npos;
       ++tries)
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  const auto after = PublicPages();
  // at() throws when an address is missing, so a lost article or tag fails the test just as a
  // changed page does.
  for (const auto& [path, page] : before) EXPECT_EQ(after.at(path), page) << path;
  // These look at the pages from before the export: without real search results, redirects and
  // series parts in them, two equal but empty sets would pass.
  EXPECT_THAT(before.at(kSearch), HasSubstr("/article/search"));
  EXPECT_THAT(before.at("/?p=101"), ::testing::StartsWith("301 /article/privet-mir\n"));
  EXPECT_THAT(before.at("/series/s"), HasSubstr("/article/md"));
  EXPECT_EQ(Count("article_revision"), 1u);

  // A plain restore refuses a database that has content. With -replace the content is exchanged,
  // not added to, so there are 7 articles afterwards and not 14.
  const ImportRun again = Import({"-restore", archive.string()});
  EXPECT_EQ(again.status, 1);
  EXPECT_THAT(again.err, HasSubstr("the database is not empty"));
  const ImportRun replaced = Import({"-replace", archive.string()});
  ASSERT_EQ(replaced.status, 0) << replaced.err;
  EXPECT_EQ(Count("article"), 7u);
}

TEST_F(Backup, AnArchiveWithAWrongChecksumOrOfAnotherFormatIsRefused) {
  ASSERT_NO_FATAL_FAILURE(Fill());
  const fs::path archive = Kept("blog.tar.gz");
  ASSERT_EQ(Import({"-export", archive.string()}).status, 0);
  // The same archive with one byte of the tags changed, the manifest left as it was.
  const fs::path tampered = Kept("tampered.tar.gz");
  const std::string script =
      "import sys, tarfile, io\n"
      "src = tarfile.open(sys.argv[1]); dst = tarfile.open(sys.argv[2], 'w:gz')\n"
      "for m in src.getmembers():\n"
      "  data = src.extractfile(m).read()\n"
      "  if m.name == 'tables/tag/000001.jsonl': data = data.replace(b'cpp', b'cpq')\n"
      "  m.size = len(data); dst.addfile(m, io.BytesIO(data))\n"
      "dst.close()\n";
  // The script stands in double quotes for the shell, so its Python may use only single quotes.
  // The changed word keeps its length, which leaves the checksum in the manifest as the thing that
  // no longer fits.
  ASSERT_EQ(std::system(("/usr/bin/python3 -c \"" + script + "\" " + archive.string() + " " +
                         tampered.string())
                            .c_str()),
            0);
  const fs::path other = Kept("other.tar.gz");
  // A well-formed archive holding only a picture, to tell "not an export" apart from "not an
  // archive", for which the XML file is used.
  ASSERT_EQ(std::system(
                ("tar czf " + other.string() + " -C " + kFixtures.string() + " cover.png").c_str()),
            0);

  // A restore needs an empty database; without this step each file would be refused for that
  // reason instead of its own.
  SetUp();
  for (const auto& [file, error] : std::vector<std::pair<fs::path, std::string>>{
           {tampered, "the checksum of tables/tag/000001.jsonl differs"},
           {other, "not an export of this blog"},
           {kFixtures / "wordpress.xml", "archive"}}) {
    const ImportRun run = Import({"-restore", file.string()});
    EXPECT_EQ(run.status, 1) << file;
    EXPECT_THAT(run.err, HasSubstr(error)) << file;
    // A refused archive must leave no rows, which also keeps the database empty for the next file
    // in the loop.
    EXPECT_EQ(Count("article"), 0u) << file;
    EXPECT_EQ(Count("tag"), 0u) << file;
  }
}

}  // namespace
}  // namespace import_e2e
