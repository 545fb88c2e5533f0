/*
 * Keeps a bounded history of saved articles by copying the stored row, its tag ids and its series
 * place into article_revision. KeepCurrent has to run before the article, its tags or its place
 * are changed, since it copies what the tables hold at that moment. List and Get read the copies
 * back, with Get turning the flattened tag list and series columns into model fields again.
 */
#include "internal/repositories/revision.hpp"

#include <string>
#include <utility>

#include "internal/platform/text/integer.hpp"
#include "internal/repositories/written.hpp"

namespace blog::repositories {

namespace {

using platform::Context;
using platform::Error;
using platform::Result;
using platform::mysql::Row;

// Shared by the copying insert and by kSelect. The "a." list in kKeep and the scan in Get follow
// this order, so a column added here has to be added at the same place in both.
constexpr std::string_view kColumns =
    "url, publish_time, title, image, text, preview_text, meta_keywords, meta_desc, is_active, "
    "markdown";

// The article's row is locked for the save from here on, as its update would: a shared lock
// would let two saves at once both read it and then deadlock on their updates.
const std::string kKeep =
    "INSERT INTO article_revision (article_id, " + std::string(kColumns) +
    ", tag_ids, series_id, series_position) SELECT a.id, a.url, a.publish_time, a.title, a.image, "
    "a.text, a.preview_text, a.meta_keywords, a.meta_desc, a.is_active, a.markdown, "
    "COALESCE((SELECT GROUP_CONCAT(t.tag_id ORDER BY t.tag_id) FROM article_tag t WHERE "
    "t.article_id = a.id), ''), s.series_id, s.position FROM article a LEFT JOIN article_series s "
    "ON s.article_id = a.id WHERE a.id = ? FOR UPDATE";

// Everything older than the newest kKeptRevisions; nothing while there are no more.
constexpr std::string_view kDropOld =
    "DELETE FROM article_revision WHERE article_id = ? AND id <= (SELECT id FROM (SELECT id FROM "
    "article_revision WHERE article_id = ? ORDER BY id DESC LIMIT 1 OFFSET ?) AS oldest)";

// Asking for both ids means that a revision id belonging to another article matches no row.
const std::string kSelect = "SELECT id, DATE_FORMAT(saved_at, '%Y-%m-%d %H:%i:%s'), article_id, " +
                            std::string(kColumns) +
                            ", tag_ids, series_id, series_position FROM article_revision WHERE "
                            "article_id = ? AND id = ?";

// Splits the comma-separated list that GROUP_CONCAT made. "3,7" gives 3, then the rest "7" gives
// 7; an empty list gives no ids, and a piece that does not parse is skipped.
std::vector<std::int64_t> IDsOf(std::string_view list) {
  std::vector<std::int64_t> ids;
  while (!list.empty()) {
    // With no comma left, find returns npos, which min cuts to the list's size so that the last
    // piece is taken whole.
    const std::size_t comma = std::min(list.find(','), list.size());
    if (auto id = platform::text::ParseInt64(list.substr(0, comma))) ids.push_back(*id);
    list.remove_prefix(std::min(comma + 1, list.size()));
  }
  return ids;
}

class articleRevisionRepository final : public IArticleRevisionRepository {
 public:
  explicit articleRevisionRepository(std::shared_ptr<platform::mysql::Pool> pool)
      : db(std::move(pool)) {}

  // Copies first and trims second, so the new copy counts among those kept. Were kKeptRevisions 3
  // and the ids 1 to 5, offset 3 would land on id 2, and 1 and 2 would go. The row lock taken by
  // the copy lasts until the transaction ends, so tx should be the one the article's update runs
  // in.
  Error KeepCurrent(const Context& tx, std::int64_t articleID) override {
    if (Error err = Written(db->Exec(tx, kKeep, {articleID}))) return err;
    return Written(
        db->Exec(tx, kDropOld, {articleID, articleID, static_cast<std::int64_t>(kKeptRevisions)}));
  }

  Result<std::vector<models::RevisionSummary>> List(const Context& ctx,
                                                    std::int64_t articleID) override {
    return db->QueryList<models::RevisionSummary>(
        ctx,
        "SELECT id, DATE_FORMAT(saved_at, '%Y-%m-%d %H:%i:%s'), title FROM article_revision "
        "WHERE article_id = ? ORDER BY id DESC",
        {articleID}, [](const Row& row, models::RevisionSummary& r) {
          return row.Scan(r.ID, r.SavedAt, r.Title);
        });
  }

  Result<models::Revision> Get(const Context& ctx, std::int64_t articleID,
                               std::int64_t revisionID) override {
    return db->QueryOne<models::Revision>(
        ctx, kSelect, {articleID, revisionID}, [](const Row& row, models::Revision& r) {
          models::Article& a = r.Stored;
          std::string tagIDs;
          std::optional<std::string> seriesID, position;
          // A scan error is held until the end; whatever is derived from the fields before then is
          // returned along with it.
          Error err = row.Scan(r.ID, r.SavedAt, a.ID, a.URL, a.PublishTime, a.Title, a.Image,
                               a.Text, a.PreviewText, a.MetaKeywords, a.MetaDescription, a.IsActive,
                               r.Markdown, tagIDs, seriesID, position);
          r.TagIDs = IDsOf(tagIDs);
          // Both are NULL when the article stood in no series at the time of the copy, as the LEFT
          // JOIN had no row to give; Place is then left unset.
          if (seriesID && position) {
            r.Place =
                models::SeriesPlace{.SeriesID = platform::text::ParseInt64(*seriesID).value_or(0),
                                    .Position = platform::text::ParseInt64(*position).value_or(0)};
          }
          return err;
        });
  }

 private:
  std::shared_ptr<platform::mysql::Pool> db;
};

}  // namespace

std::shared_ptr<IArticleRevisionRepository> NewArticleRevisionRepository(
    std::shared_ptr<platform::mysql::Pool> db) {
  return std::make_shared<articleRevisionRepository>(std::move(db));
}

}  // namespace blog::repositories
