/*
 * Runs the article, tag and link repositories against a live MySQL server and compares the
 * commands the server logged with a written list. The fixture seeds rows, learns the thread id of
 * the pool's connection and switches the general log on. The test then runs a table of operations,
 * joins the commands expected of each into one list, and compares it by position with what the log
 * holds for that thread. The cases share one database and one log, so their order in the table
 * matters.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

#include "tests/repositories/fixture.hpp"

namespace blog::repositories {
namespace {

// Watches, through the server's general log, what one connection of the pool sends.
class StatementTest : public RepositoryTest {
 protected:
  // The order of steps counts: rows are seeded and the connection id is read before the log goes
  // on, so neither shows up among the commands to compare. Filtering by one thread id works only
  // as long as the pool keeps using that same connection.
  void SetUp() override {
    RepositoryTest::SetUp();
    // A skip or fatal failure in the base SetUp leaves only that function, so it is checked here
    // before the database handles are used.
    if (IsSkipped() || HasFatalFailure()) return;
    // Article 7 and tags 1, 3 and 5 are the rows that the operations below look up, change and
    // link; tag 1 gets the URL "t1", which the GetByURL case asks for.
    Article(7, "seven", "2020-01-01 10:00:00");
    for (int id : {1, 3, 5}) Tag(id, "t" + std::to_string(id));
    // Asked through pool_ and not db_, because CONNECTION_ID() names the connection that runs the
    // query. It is read as text, ready to be joined into the log query.
    auto id =
        pool_->QueryOne<std::string>(ctx_, "SELECT CONNECTION_ID()", {},
                                     [](const auto& row, std::string& v) { return row.Scan(v); });
    ASSERT_TRUE(id) << id.error().Text();
    // Set only after the lookup succeeded, since TearDown takes a non-empty value as the sign that
    // the log may be on.
    thread_ = *id;
    // The log table outlives server restarts, which reuse thread ids.
    since_ = db_->Query("SELECT NOW(6)")[0][0].value_or("");
    // The table output is needed because Sent() reads mysql.general_log. Both settings are global
    // to the server, so they also reach the pool's connection that is already open.
    Sql("SET GLOBAL log_output = 'TABLE', general_log = 1");
  }
  // The log setting would outlast this test on the server, so it is switched off again. If SetUp
  // stopped before it had a thread id, nothing was switched on and nothing is undone. The result
  // is dropped on purpose: a failure here does not fail the test.
  void TearDown() override {
    if (!thread_.empty()) (void)db_->Exec("SET GLOBAL general_log = 0");
  }

  // The commands the pool's connection sent while the log was on, as "Command: text".
  std::vector<std::string> Sent() {
    std::vector<std::string> out;
    // The thread id leaves out the commands of other connections, and the start time leaves out
    // older entries of a thread that had the same id.
    for (const auto& row : db_->Query("SELECT command_type, argument FROM mysql.general_log WHERE "
                                      "thread_id = " +
                                      thread_ + " AND event_time >= '" + since_ + "'")) {
      // A NULL column becomes empty text, so a command logged without an argument ends right after
      // the colon and space, as in "Close stmt: ".
      out.push_back(row[0].value_or("") + ": " + row[1].value_or(""));
    }
    return out;
  }

  // Connection id of the pool's connection, as text; empty until SetUp has read it.
  std::string thread_;
  // The server's own clock, with microseconds, taken just before the log goes on, so that it can
  // be compared with event_time.
  std::string since_;
};

// Each operation sends its one statement exactly as written: with parameters prepared,
// executed once with the values in their order and released; without them as plain text.
TEST_F(StatementTest, EachOperationSendsItsStatementExactly) {
  // The part shared by the full article reads; each expected text adds "SELECT " before it and its
  // own condition or order after it.
  const std::string full =
      "id, url, publish_time, title, image, text, preview_text, meta_keywords, meta_desc, "
      "is_active FROM article";
  // One operation with parameters leaves three log entries. For GetByID(7) these are "Prepare: "
  // with "WHERE id = ?", "Execute: " with "WHERE id = 7", as the server writes the bound values
  // into the text, and "Close stmt: " with nothing after it.
  auto prepared = [](std::string text, std::string executed) {
    return std::vector<std::string>{"Prepare: " + text, "Execute: " + executed, "Close stmt: "};
  };
  // A statement without parameters must leave a single entry. Preparing it would add entries and
  // shift the position of all that follow.
  auto plain = [](std::string text) { return std::vector<std::string>{"Query: " + text}; };
  // The empty Image has to arrive as an unquoted NULL and IsActive as 1. The ID plays no part in
  // Add, whose INSERT has no id column, but it picks the row in Update.
  models::Article m{.ID = 7,
                    .URL = "u",
                    .Title = "T",
                    .PublishTime = "2021-03-05",
                    .Text = "X",
                    .PreviewText = "P",
                    .IsActive = true,
                    .Image = std::nullopt,
                    .MetaKeywords = "K",
                    .MetaDescription = "D"};
  auto updated = m;
  updated.URL = "v";
  struct Case {
    std::string name;
    // True means the operation succeeded. Those that return a value are asked with has_value();
    // those that return only an error are negated, because a set error converts to true.
    std::function<bool()> run;
    std::vector<std::string> sent;
  };
  // The lambdas capture by reference, so m and updated must outlive this table. The article and
  // tag Delete cases use id 99, which is not seeded: deleting no row still counts as success, and
  // article 7 and the tags stay in place for the link cases at the end.
  const std::vector<Case> cases = {
      {"article GetAllPreview", [&] { return articles_->GetAllPreview(ctx_).has_value(); },
       plain("SELECT id, url, publish_time, title, preview_text, image FROM article WHERE "
             "is_active = 1 ORDER BY publish_time DESC")},
      {"article GetLatestPreview", [&] { return articles_->GetLatestPreview(ctx_, 3).has_value(); },
       prepared("SELECT id, url, publish_time, title, preview_text, image FROM article WHERE "
                "is_active = 1 ORDER BY publish_time DESC LIMIT ?",
                "SELECT id, url, publish_time, title, preview_text, image FROM article WHERE "
                "is_active = 1 ORDER BY publish_time DESC LIMIT 3")},
      {"article GetAll", [&] { return articles_->GetAll(ctx_).has_value(); },
       plain("SELECT " + full + " ORDER BY publish_time DESC")},
      {"article GetPreviewByTagID",
       [&] { return articles_->GetPreviewByTagID(ctx_, 3).has_value(); },
       prepared("SELECT a.id, a.url, a.publish_time, a.title, a.preview_text, a.image FROM "
                "article a, article_tag at WHERE a.is_active = 1 AND at.article_id = a.id AND "
                "at.tag_id = ? ORDER BY a.publish_time DESC",
                "SELECT a.id, a.url, a.publish_time, a.title, a.preview_text, a.image FROM "
                "article a, article_tag at WHERE a.is_active = 1 AND at.article_id = a.id AND "
                "at.tag_id = 3 ORDER BY a.publish_time DESC")},
      {"article GetByURL", [&] { return articles_->GetByURL(ctx_, "seven").has_value(); },
       prepared("SELECT " + full + " WHERE url = ? LIMIT 1",
                "SELECT " + full + " WHERE url = 'seven' LIMIT 1")},
      {"article GetByID", [&] { return articles_->GetByID(ctx_, 7).has_value(); },
       prepared("SELECT " + full + " WHERE id = ? LIMIT 1",
                "SELECT " + full + " WHERE id = 7 LIMIT 1")},
      {"article Add", [&] { return articles_->Add(ctx_, m).has_value(); },
       prepared("INSERT INTO article (url, publish_time, title, image, text, preview_text, "
                "meta_keywords, meta_desc, is_active) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?)",
                "INSERT INTO article (url, publish_time, title, image, text, preview_text, "
                "meta_keywords, meta_desc, is_active) VALUES ('u', '2021-03-05', 'T', NULL, "
                "'X', 'P', 'K', 'D', 1)")},
      {"article Update", [&] { return !articles_->Update(ctx_, updated); },
       prepared("UPDATE article SET url = ?, publish_time = ?, title = ?, image = ?, text = ?, "
                "preview_text = ?, meta_keywords = ?,  meta_desc = ?, is_active = ? WHERE id = ?",
                "UPDATE article SET url = 'v', publish_time = '2021-03-05', title = 'T', image = "
                "NULL, text = 'X', preview_text = 'P', meta_keywords = 'K',  meta_desc = 'D', "
                "is_active = 1 WHERE id = 7")},
      {"article Delete", [&] { return !articles_->Delete(ctx_, 99); },
       prepared("DELETE FROM article WHERE id = ?", "DELETE FROM article WHERE id = 99")},
      {"tag GetAll", [&] { return tags_->GetAll(ctx_).has_value(); },
       plain("SELECT id, url, tag FROM tag")},
      {"tag GetAllUsed", [&] { return tags_->GetAllUsed(ctx_).has_value(); },
       plain("SELECT t.id, t.url, t.tag FROM article_tag at, tag t WHERE t.id = at.tag_id AND "
             "at.article_id IN(SELECT id FROM article WHERE is_active = 1) GROUP BY t.id")},
      {"tag GetAllInUse", [&] { return tags_->GetAllInUse(ctx_).has_value(); },
       plain("SELECT t.id, t.url, t.tag FROM (SELECT tag_id FROM article_tag GROUP BY tag_id) "
             "linked STRAIGHT_JOIN tag t ON t.id = linked.tag_id WHERE (SELECT 1 FROM article_tag "
             "at STRAIGHT_JOIN article a ON a.id = at.article_id WHERE at.tag_id = t.id AND "
             "a.is_active = 1 LIMIT 1) IS NOT NULL")},
      {"tag GetByArticleID", [&] { return tags_->GetByArticleID(ctx_, 7).has_value(); },
       prepared("SELECT t.id, t.url, t.tag FROM article_tag at, tag t WHERE t.id = at.tag_id "
                "AND at.article_id = ?",
                "SELECT t.id, t.url, t.tag FROM article_tag at, tag t WHERE t.id = at.tag_id "
                "AND at.article_id = 7")},
      {"tag GetByID", [&] { return tags_->GetByID(ctx_, 1).has_value(); },
       prepared("SELECT id, url, tag FROM tag WHERE id = ? LIMIT 1",
                "SELECT id, url, tag FROM tag WHERE id = 1 LIMIT 1")},
      {"tag GetByURL", [&] { return tags_->GetByURL(ctx_, "t1").has_value(); },
       prepared("SELECT id, url, tag FROM tag WHERE url = ? LIMIT 1",
                "SELECT id, url, tag FROM tag WHERE url = 't1' LIMIT 1")},
      {"tag IsUsed", [&] { return tags_->IsUsed(ctx_, 1).has_value(); },
       prepared("SELECT COUNT(tag_id) FROM article_tag WHERE tag_id = ?",
                "SELECT COUNT(tag_id) FROM article_tag WHERE tag_id = 1")},
      {"tag Add", [&] { return tags_->Add(ctx_, {.ID = 9, .Name = "N", .URL = "n"}).has_value(); },
       prepared("INSERT INTO tag (tag, url) VALUES (?, ?)",
                "INSERT INTO tag (tag, url) VALUES ('N', 'n')")},
      {"tag Update", [&] { return !tags_->Update(ctx_, {.ID = 5, .Name = "N5", .URL = "n5"}); },
       prepared("UPDATE tag SET tag = ?, url = ? WHERE id = ?",
                "UPDATE tag SET tag = 'N5', url = 'n5' WHERE id = 5")},
      {"tag Delete", [&] { return !tags_->Delete(ctx_, 99); },
       prepared("DELETE FROM tag WHERE id = ?", "DELETE FROM tag WHERE id = 99")},
      {"links Add",
       [&] {
         // The value groups grow with the tag ids and repeat the article id: {3, 5} gives two
         // groups and the four values 7, 3, 7, 5.
         return !links_->Add(ctx_, 7, {3, 5});
       },
       prepared("INSERT INTO article_tag (article_id, tag_id) VALUES (?, ?),(?, ?)",
                "INSERT INTO article_tag (article_id, tag_id) VALUES (7, 3),(7, 5)")},
      {"links Delete",
       [&] {
         // There is one placeholder for each tag id. Tag 1 was not linked to the article, only 3
         // and 5 were, so this also shows that an id without a link is no error.
         return !links_->Delete(ctx_, 7, {1, 5});
       },
       prepared("DELETE FROM article_tag WHERE article_id = ? AND tag_id IN (?,?)",
                "DELETE FROM article_tag WHERE article_id = 7 AND tag_id IN (1,5)")},
      {"links Delete one", [&] { return !links_->Delete(ctx_, 7, {1}); },
       prepared("DELETE FROM article_tag WHERE article_id = ? AND tag_id IN (?)",
                "DELETE FROM article_tag WHERE article_id = 7 AND tag_id IN (1)")},
      {"links DeleteByArticleID", [&] { return !links_->DeleteByArticleID(ctx_, 7); },
       prepared("DELETE FROM article_tag WHERE article_id = ?",
                "DELETE FROM article_tag WHERE article_id = 7")},
  };
  std::vector<std::string> want;
  // A failed operation is reported by name and the loop goes on. Its commands are still added to
  // the list, so later entries keep their expected positions.
  for (const auto& c : cases) {
    EXPECT_TRUE(c.run()) << c.name;
    want.insert(want.end(), c.sent.begin(), c.sent.end());
  }
  // The release of a statement has no answer, so the server may log it only after the next
  // command on the same connection arrives; one last plain query makes the log complete.
  ASSERT_TRUE(pool_->Exec(ctx_, "DO 0", {}));
  // The closing query runs on the watched connection too, so it is part of the log and has to be
  // expected.
  want.push_back("Query: DO 0");
  const auto sent = Sent();
  // Running to the longer of the two lists catches missing and surplus commands alike: with 3 sent
  // and 4 wanted, the last step compares "(nothing)" with the fourth wanted command.
  for (std::size_t i = 0; i < std::max(sent.size(), want.size()); ++i) {
    EXPECT_EQ(i < sent.size() ? sent[i] : "(nothing)", i < want.size() ? want[i] : "(nothing)")
        << "command " << i;
  }
}

}  // namespace
}  // namespace blog::repositories
