/*
 * Keeps the fediverse state in MySQL: the key pair, followers, what was published, the delivery
 * queue, comments and reactions. Each method runs one or two statements and returns the database's
 * error unchanged; a lookup that finds no row is nullopt, not an error. Repeated input is absorbed
 * in the SQL itself, by INSERT IGNORE or ON DUPLICATE KEY UPDATE. Deliveries go from Enqueue
 * through DueDeliveries to either Delivered or Retry. Apart from TakeWorkerLock, the methods use a
 * fresh Context rather than one from the caller.
 */
#include "internal/services/fediverse/store.hpp"

namespace blog::fediverse {

namespace {

using platform::Context;
using platform::Error;
using platform::Fail;
using platform::Result;
using platform::mysql::Row;

// The order must match ScanComment, and a query using it must name the comment table c and the
// article table a. The parent id is cast to text because Comment holds it as an optional string.
constexpr std::string_view kCommentColumns =
    "c.id, c.object_id, c.article_id, CAST(c.parent_id AS CHAR), c.actor, c.author_name, "
    "c.author_handle, c.author_url, DATE_FORMAT(c.published_at, '%Y-%m-%d %H:%i:%s'), c.content, "
    "c.status, a.url";

Error ScanComment(const Row& row, Comment& c) {
  return row.Scan(c.id, c.objectID, c.articleID, c.parentID, c.actor, c.authorName, c.authorHandle,
                  c.authorURL, c.publishedAt, c.content, c.status, c.articleURL);
}

// For queries that return exactly one row, as COUNT(*) does even on an empty table.
Result<std::int64_t> Count(platform::mysql::Pool& db, std::string_view sql,
                           platform::mysql::Params params = {}) {
  return db.QueryOne<std::int64_t>(Context{}, sql, params,
                                   [](const Row& row, std::int64_t& n) { return row.Scan(n); });
}

}  // namespace

// The table holds its one key pair under id 1; nullopt means none has been created yet.
Result<std::optional<std::pair<std::string, std::string>>> Store::StoredKey() {
  auto rows = db_->QueryList<std::pair<std::string, std::string>>(
      Context{}, "SELECT public_pem, private_pem FROM ap_key WHERE id = 1", {},
      [](const Row& row, std::pair<std::string, std::string>& pair) {
        return row.Scan(pair.first, pair.second);
      });
  if (!rows) return Fail(rows.error());
  if (rows->empty()) return std::optional<std::pair<std::string, std::string>>();
  return std::optional<std::pair<std::string, std::string>>(std::move(rows->front()));
}

// If a pair is already stored, IGNORE keeps it and still reports success. A caller must therefore
// read StoredKey afterwards to learn which pair is in force.
Error Store::AddKey(std::string_view publicPem, std::string_view privatePem) {
  auto done = db_->Exec(Context{},
                        "INSERT IGNORE INTO ap_key (id, public_pem, private_pem) VALUES (1, ?, ?)",
                        {publicPem, privatePem});
  return done ? Error() : done.error();
}

// Following again refreshes the inbox addresses instead of failing on the duplicate.
Error Store::AddFollower(const Follower& f) {
  auto done = db_->Exec(Context{},
                        "INSERT INTO ap_follower (actor, inbox, shared_inbox) VALUES (?, ?, ?) "
                        "ON DUPLICATE KEY UPDATE inbox = VALUES(inbox), "
                        "shared_inbox = VALUES(shared_inbox)",
                        {f.actor, f.inbox, f.sharedInbox});
  return done ? Error() : done.error();
}

Error Store::RemoveFollower(std::string_view actor) {
  auto done = db_->Exec(Context{}, "DELETE FROM ap_follower WHERE actor = ?", {actor});
  return done ? Error() : done.error();
}

Result<std::int64_t> Store::FollowerCount() {
  return Count(*db_, "SELECT COUNT(*) FROM ap_follower");
}

// Followers that share an inbox are served by one delivery: three actors with the same
// shared_inbox give one row. An empty shared_inbox means the actor's own inbox is used.
Result<std::vector<std::string>> Store::DeliveryInboxes() {
  return db_->QueryList<std::string>(
      Context{},
      "SELECT DISTINCT IF(shared_inbox = '', inbox, shared_inbox) FROM ap_follower ORDER BY 1", {},
      [](const Row& row, std::string& inbox) { return row.Scan(inbox); });
}

// Both columns are compared, because an address from DeliveryInboxes may have come from either.
Error Store::RemoveFollowersAt(std::string_view inbox) {
  auto done = db_->Exec(Context{}, "DELETE FROM ap_follower WHERE inbox = ? OR shared_inbox = ?",
                        {inbox, inbox});
  return done ? Error() : done.error();
}

Result<std::optional<Published>> Store::PublishedOf(std::int64_t articleID) {
  auto found = db_->QueryList<Published>(
      Context{},
      "SELECT article_id, object_id, digest, activity FROM ap_published WHERE article_id = ?",
      {articleID}, [](const Row& row, Published& p) {
        return row.Scan(p.articleID, p.objectID, p.digest, p.activity);
      });
  if (!found) return Fail(found.error());
  if (found->empty()) return std::optional<Published>();
  return std::optional<Published>(std::move(found->front()));
}

// Replaces the earlier record of the article. published_at, by which OutboxPage sorts, is not
// assigned here.
Error Store::SetPublished(const Published& p) {
  auto done =
      db_->Exec(Context{},
                "INSERT INTO ap_published (article_id, object_id, digest, activity) "
                "VALUES (?, ?, ?, ?) ON DUPLICATE KEY UPDATE object_id = VALUES(object_id), "
                "digest = VALUES(digest), activity = VALUES(activity)",
                {p.articleID, p.objectID, p.digest, p.activity});
  return done ? Error() : done.error();
}

Error Store::RemovePublished(std::int64_t articleID) {
  auto done = db_->Exec(Context{}, "DELETE FROM ap_published WHERE article_id = ?", {articleID});
  return done ? Error() : done.error();
}

Result<std::int64_t> Store::PublishedCount() {
  return Count(*db_, "SELECT COUNT(*) FROM ap_published");
}

// Newest first, with the article id settling equal times so that pages do not overlap. The
// parameters follow the SQL, limit before offset, the reverse of the arguments.
Result<std::vector<std::string>> Store::OutboxPage(std::int64_t offset, std::int64_t limit) {
  return db_->QueryList<std::string>(
      Context{},
      "SELECT activity FROM ap_published ORDER BY published_at DESC, article_id DESC LIMIT ? "
      "OFFSET ?",
      {limit, offset}, [](const Row& row, std::string& activity) { return row.Scan(activity); });
}

Result<std::vector<std::int64_t>> Store::PublishedIDs() {
  return db_->QueryList<std::int64_t>(
      Context{}, "SELECT article_id FROM ap_published", {},
      [](const Row& row, std::int64_t& id) { return row.Scan(id); });
}

Error Store::Enqueue(const std::vector<std::string>& inboxes, std::string_view body) {
  // Without followers there is nothing to insert, and VALUES with no rows would not be valid SQL.
  if (inboxes.empty()) return {};
  std::string sql = "INSERT INTO ap_delivery (inbox, body) VALUES ";
  std::vector<platform::mysql::Param> params;
  // One statement carries all rows: two inboxes give "(?, ?), (?, ?)" with the parameters inbox,
  // body, inbox, body. The order of the parameters must keep to that pattern.
  for (std::size_t i = 0; i < inboxes.size(); ++i) {
    sql += i == 0 ? "(?, ?)" : ", (?, ?)";
    params.emplace_back(inboxes[i]);
    params.emplace_back(body);
  }
  auto done = db_->Exec(Context{}, sql, params);
  return done ? Error() : done.error();
}

// Returns the longest overdue first, with each row's age in whole seconds. The rows are neither
// locked nor marked, so a second caller would get the same ones until Delivered or Retry changes
// them.
Result<std::vector<Delivery>> Store::DueDeliveries(std::int64_t limit) {
  return db_->QueryList<Delivery>(
      Context{},
      "SELECT id, inbox, body, attempts, TIMESTAMPDIFF(SECOND, created_at, NOW(3)) FROM "
      "ap_delivery WHERE next_at <= NOW(3) ORDER BY next_at, id LIMIT ?",
      {limit}, [](const Row& row, Delivery& d) {
        return row.Scan(d.id, d.inbox, d.body, d.attempts, d.ageSeconds);
      });
}

// Counts every queued row, including those waiting for a later attempt.
Result<std::int64_t> Store::PendingDeliveries() {
  return Count(*db_, "SELECT COUNT(*) FROM ap_delivery");
}

// A finished delivery leaves no trace; its row is deleted.
Error Store::Delivered(std::int64_t id) {
  auto done = db_->Exec(Context{}, "DELETE FROM ap_delivery WHERE id = ?", {id});
  return done ? Error() : done.error();
}

// Keeps the row and puts it off: with afterSeconds at 60, DueDeliveries returns it again a minute
// from now at the earliest. The error text is cut to 255 characters.
Error Store::Retry(std::int64_t id, std::int64_t afterSeconds, std::string_view error) {
  auto done = db_->Exec(Context{},
                        "UPDATE ap_delivery SET attempts = attempts + 1, "
                        "next_at = NOW(3) + INTERVAL ? SECOND, last_error = LEFT(?, 255) "
                        "WHERE id = ?",
                        {afterSeconds, error, id});
  return done ? Error() : done.error();
}

// A row lock lasts only as long as its transaction, so `ctx` must carry one that stays open while
// the worker runs. SKIP LOCKED returns no row at once instead of waiting when another holds it,
// which reads as false; so does a table without row 1.
Result<bool> Store::TakeWorkerLock(const Context& ctx) {
  auto rows = db_->QueryList<std::int64_t>(
      ctx, "SELECT id FROM ap_worker WHERE id = 1 FOR UPDATE SKIP LOCKED", {},
      [](const Row& row, std::int64_t& id) { return row.Scan(id); });
  if (!rows) return Fail(rows.error());
  return !rows->empty();
}

// Inserts a comment, or updates content and author name when the object is already known. Each IF
// compares the stored actor with the new one, so a note arriving under another actor changes
// nothing. The remaining columns, among them status, article and parent, keep their values on an
// update, and c.status is not used on insert either.
Error Store::SaveComment(const Comment& c) {
  auto done = db_->Exec(
      Context{},
      "INSERT INTO ap_comment (object_id, article_id, parent_id, actor, author_name, "
      "author_handle, author_url, published_at, content) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?) "
      "ON DUPLICATE KEY UPDATE content = IF(actor = VALUES(actor), VALUES(content), content), "
      "author_name = IF(actor = VALUES(actor), VALUES(author_name), author_name)",
      {c.objectID, c.articleID, c.parentID, c.actor, c.authorName, c.authorHandle, c.authorURL,
       c.publishedAt, c.content});
  return done ? Error() : done.error();
}

// The inner join means that a comment whose article row is gone is not found.
Result<std::optional<Comment>> Store::CommentByObject(std::string_view objectID) {
  auto found = db_->QueryList<Comment>(
      Context{},
      std::string("SELECT ") + std::string(kCommentColumns) +
          " FROM ap_comment c JOIN article a ON a.id = c.article_id WHERE c.object_id = ?",
      {objectID}, ScanComment);
  if (!found) return Fail(found.error());
  if (found->empty()) return std::optional<Comment>();
  return std::optional<Comment>(std::move(found->front()));
}

// The actor is part of the condition, so a comment is removed only on behalf of the one who wrote
// it. Matching no row is not an error.
Error Store::RemoveComment(std::string_view objectID, std::string_view actor) {
  auto done = db_->Exec(Context{}, "DELETE FROM ap_comment WHERE object_id = ? AND actor = ?",
                        {objectID, actor});
  return done ? Error() : done.error();
}

Error Store::RemoveCommentsOf(std::string_view actor) {
  auto done = db_->Exec(Context{}, "DELETE FROM ap_comment WHERE actor = ?", {actor});
  return done ? Error() : done.error();
}

// Oldest first, with the id deciding between comments of the same second.
Result<std::vector<Comment>> Store::PublishedComments(std::int64_t articleID) {
  return db_->QueryList<Comment>(
      Context{},
      std::string("SELECT ") + std::string(kCommentColumns) +
          " FROM ap_comment c JOIN article a ON a.id = c.article_id WHERE c.article_id = ? AND "
          "c.status = 'published' ORDER BY c.published_at, c.id",
      {articleID}, ScanComment);
}

// The comparison is 1 for pending and 0 otherwise, so DESC puts pending comments first, then the
// newest. With more than 500 rows the oldest handled ones fall off first.
Result<std::vector<Comment>> Store::AllComments() {
  return db_->QueryList<Comment>(
      Context{},
      std::string("SELECT ") + std::string(kCommentColumns) +
          " FROM ap_comment c JOIN article a ON a.id = c.article_id "
          "ORDER BY c.status = 'pending' DESC, c.published_at DESC, c.id DESC LIMIT 500",
      {}, ScanComment);
}

// Returns the article the comment belongs to. The row is looked up first, so an unknown id gives
// nullopt, and setting the status it already has still returns the article.
Result<std::optional<std::int64_t>> Store::SetCommentStatus(std::int64_t id,
                                                            std::string_view status) {
  auto article = db_->QueryList<std::int64_t>(
      Context{}, "SELECT article_id FROM ap_comment WHERE id = ?", {id},
      [](const Row& row, std::int64_t& a) { return row.Scan(a); });
  if (!article) return Fail(article.error());
  if (article->empty()) return std::optional<std::int64_t>();
  auto done = db_->Exec(Context{}, "UPDATE ap_comment SET status = ? WHERE id = ?", {status, id});
  if (!done) return Fail(done.error());
  return std::optional<std::int64_t>(article->front());
}

// The article id has to be read before the delete, since afterwards no row is left to tell it.
Result<std::optional<std::int64_t>> Store::DeleteComment(std::int64_t id) {
  auto article = db_->QueryList<std::int64_t>(
      Context{}, "SELECT article_id FROM ap_comment WHERE id = ?", {id},
      [](const Row& row, std::int64_t& a) { return row.Scan(a); });
  if (!article) return Fail(article.error());
  if (article->empty()) return std::optional<std::int64_t>();
  auto done = db_->Exec(Context{}, "DELETE FROM ap_comment WHERE id = ?", {id});
  if (!done) return Fail(done.error());
  return std::optional<std::int64_t>(article->front());
}

// A reaction that collides with a stored one on a unique key is skipped without an error, so
// receiving it twice does not count it twice.
Error Store::AddReaction(std::string_view activityID, std::int64_t articleID, std::string_view kind,
                         std::string_view actor) {
  auto done = db_->Exec(Context{},
                        "INSERT IGNORE INTO ap_reaction (activity_id, article_id, kind, actor) "
                        "VALUES (?, ?, ?, ?)",
                        {activityID, articleID, kind, actor});
  return done ? Error() : done.error();
}

// Both the id and the actor must match; if nothing does, the call still succeeds.
Error Store::RemoveReaction(std::string_view activityID, std::string_view actor) {
  auto done = db_->Exec(Context{}, "DELETE FROM ap_reaction WHERE activity_id = ? AND actor = ?",
                        {activityID, actor});
  return done ? Error() : done.error();
}

// The pair is likes, then announces. Each comparison counts as 1 or 0, so two likes and one
// announce give (2, 1). SUM over no rows is NULL, which COALESCE turns into 0.
Result<std::pair<std::int64_t, std::int64_t>> Store::Reactions(std::int64_t articleID) {
  return db_->QueryOne<std::pair<std::int64_t, std::int64_t>>(
      Context{},
      "SELECT COALESCE(SUM(kind = 'like'), 0), COALESCE(SUM(kind = 'announce'), 0) FROM "
      "ap_reaction WHERE article_id = ?",
      {articleID}, [](const Row& row, std::pair<std::int64_t, std::int64_t>& r) {
        return row.Scan(r.first, r.second);
      });
}

}  // namespace blog::fediverse
