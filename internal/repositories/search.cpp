/*
 * Keeps the full-text index table article_search beside the article table, searches it, and logs
 * article changes under rising numbers. The index is filled by Save for one article or by
 * GetUnindexed and AddMissing in batches. Find returns ids in ranked order, and GetByIDs and
 * GetTagsByArticleIDs load what belongs to them. RecordChange writes the log that GetChanges and
 * LatestChange read, so a follower can catch up from the last number it saw.
 */
#include "internal/repositories/search.hpp"

#include "internal/repositories/public_articles.hpp"
#include "internal/repositories/written.hpp"

namespace blog::repositories {

namespace {

using platform::Context;
using platform::Error;
using platform::Result;
using platform::mysql::Param;
using platform::mysql::Row;

// "?, ?, ?" for n values.
std::string Placeholders(std::size_t n) {
  std::string out;
  for (std::size_t i = 0; i < n; ++i) out += i ? ", ?" : "?";
  return out;
}

// Keeps repeated ids, so that the count agrees with Placeholders(ids.size()).
std::vector<Param> IDParams(const std::vector<std::int64_t>& ids) {
  return {ids.begin(), ids.end()};
}

// The selects of GetUnindexed, GetByIDs and GetArticlesAfter list their columns in this order. The
// last one is the stored flag, except in GetByIDs, where it may be the whole visibility condition.
Error ScanIndexed(const Row& row, models::Article& a) {
  return row.Scan(a.ID, a.URL, a.PublishTime, a.Title, a.PreviewText, a.Text, a.IsActive);
}

class searchRepository final : public ISearchRepository {
 public:
  // The statement is built once, from the member and not from the parameter of the same name,
  // which has been moved from by then.
  searchRepository(std::shared_ptr<platform::mysql::Pool> pool, PublicArticles visible)
      : db(std::move(pool)),
        visible(std::move(visible)),
        find(
            "SELECT s.article_id, COUNT(*) OVER () FROM article_search s JOIN article a ON a.id = "
            "s.article_id WHERE " +
            this->visible.Condition("a.") +
            " AND MATCH (s.title_words, s.words) AGAINST (? IN BOOLEAN MODE) ORDER BY MATCH "
            "(s.title_words) AGAINST (? IN BOOLEAN MODE) DESC, MATCH (s.title_words, s.words) "
            "AGAINST (? IN BOOLEAN MODE) DESC, a.publish_time DESC, a.id DESC LIMIT ? OFFSET ?") {}

  Error Save(const Context& ctx, const models::SearchIndexRow& row) override {
    // Taken from the article row, so that an id no article has writes nothing, as an update of
    // that id does.
    return Written(
        db->Exec(ctx,
                 "INSERT INTO article_search (article_id, title_words, words) SELECT id, "
                 "?, ? FROM article WHERE id = ? ON DUPLICATE KEY UPDATE title_words = "
                 "VALUES(title_words), words = VALUES(words)",
                 {row.TitleWords, row.Words, row.ArticleID}));
  }

  // Unlike Save, this leaves a row that is already there untouched, so a slow batch cannot
  // overwrite newer words that Save has stored since the batch was read.
  Error AddMissing(const Context& ctx, const std::vector<models::SearchIndexRow>& rows) override {
    // An INSERT with nothing after VALUES would be a syntax error.
    if (rows.empty()) return {};
    std::string sql = "INSERT IGNORE INTO article_search (article_id, title_words, words) VALUES ";
    std::vector<Param> params;
    // Text and parameters grow together: two rows give "(?, ?, ?), (?, ?, ?)" and six parameters.
    for (std::size_t i = 0; i < rows.size(); ++i) {
      sql += i ? ", (?, ?, ?)" : "(?, ?, ?)";
      params.insert(params.end(), {rows[i].ArticleID, rows[i].TitleWords, rows[i].Words});
    }
    return Written(db->Exec(ctx, sql, params));
  }

  // Takes inactive articles too. Paging by id lets a caller get past an article that stays
  // unindexed instead of being handed it again.
  Result<std::vector<models::Article>> GetUnindexed(const Context& ctx, std::int64_t afterID,
                                                    std::int64_t limit) override {
    return db->QueryList<models::Article>(
        ctx,
        "SELECT a.id, a.url, a.publish_time, a.title, a.preview_text, a.text, a.is_active FROM "
        "article a WHERE a.id > ? AND NOT EXISTS (SELECT 1 FROM article_search s WHERE "
        "s.article_id = a.id) ORDER BY a.id LIMIT ?",
        {afterID, limit}, ScanIndexed);
  }

  // An article has to match allTerms to be found; anyTerms only ranks, putting matches in the
  // title first. Ties fall to the match over title and text, then to the newer article, then to
  // the higher id, which keeps the order of pages fixed.
  Result<models::SearchHits> Find(const Context& ctx, std::string_view allTerms,
                                  std::string_view anyTerms, std::int64_t offset,
                                  std::int64_t limit) override {
    models::SearchHits hits;
    const std::string now = visible.Now();
    std::vector<Param> params;
    visible.Bind(params, now);
    // In the order of the placeholders: the filter, the title rank, the overall rank, then LIMIT
    // before OFFSET. The time, if bound, comes ahead of them because the visibility condition
    // opens the WHERE.
    params.insert(params.end(), {allTerms, anyTerms, allTerms, limit, offset});
    Error err = db->Query(ctx, find, params, [&](const Row& row) {
      std::int64_t id = 0;
      // The window count covers the matches before LIMIT and is the same on each row. A page past
      // the end has no row to carry it, so Total then keeps its initial value.
      if (Error e = row.Scan(id, hits.Total)) return e;
      hits.IDs.push_back(id);
      return Error{};
    });
    if (err) return platform::Fail(std::move(err));
    return hits;
  }

  // Rows come back in no set order and ids without an article are absent, so a caller that needs
  // the ranking of Find has to match them up by ID.
  Result<std::vector<models::Article>> GetByIDs(const Context& ctx,
                                                const std::vector<std::int64_t>& ids) override {
    // MySQL does not accept an empty "IN ()".
    if (ids.empty()) return std::vector<models::Article>{};
    // Read back for readers, an article counts as active only while they may see it now.
    const std::string now = visible.Now();
    std::vector<Param> params;
    // The time goes before the ids because the condition stands in the select list, ahead of the
    // IN.
    visible.Bind(params, now);
    const std::vector<Param> idParams = IDParams(ids);
    params.insert(params.end(), idParams.begin(), idParams.end());
    return db->QueryList<models::Article>(
        ctx,
        "SELECT id, url, publish_time, title, preview_text, text, " +
            (visible.Scheduled() ? "(" + visible.Condition() + ")" : std::string("is_active")) +
            " FROM article WHERE id IN (" + Placeholders(ids.size()) + ")",
        params, ScanIndexed);
  }

  Result<std::vector<models::Tag>> GetTags(const Context& ctx) override {
    return db->QueryList<models::Tag>(
        ctx, "SELECT id, url, tag FROM tag", {},
        [](const Row& row, models::Tag& t) { return row.Scan(t.ID, t.URL, t.Name); });
  }

  // Walks the articles by id whether or not they are indexed or active.
  Result<std::vector<models::Article>> GetArticlesAfter(const Context& ctx, std::int64_t afterID,
                                                        std::int64_t limit) override {
    return db->QueryList<models::Article>(
        ctx,
        "SELECT id, url, publish_time, title, preview_text, text, is_active FROM article WHERE "
        "id > ? ORDER BY id LIMIT ?",
        {afterID, limit}, ScanIndexed);
  }

  // Reads the stored flag and the publish time separately, without applying the visibility rule,
  // and loads the whole table's states in one go.
  Result<std::vector<models::Article>> GetSearchStates(const Context& ctx) override {
    return db->QueryList<models::Article>(ctx, "SELECT id, is_active, publish_time FROM article",
                                          {}, [](const Row& row, models::Article& a) {
                                            return row.Scan(a.ID, a.IsActive, a.PublishTime);
                                          });
  }

  // Both statements need to run in the transaction of the article's own write. If the generation
  // was 7, it becomes 8 and the log gets the row (8, articleID).
  Error RecordChange(const Context& ctx, std::int64_t articleID) override {
    // The update holds the generation's row until the write commits, so a write that takes a
    // number after this one commits after it too: a reader that has seen a number has seen
    // every smaller one.
    auto bumped =
        db->Exec(ctx, "UPDATE cache_generation SET generation = generation + 1 WHERE id = 1", {});
    // Going on after a failed update would log the change under a number already handed out, which
    // followers may have passed.
    if (!bumped) return bumped.error();
    auto logged = db->Exec(ctx,
                           "INSERT IGNORE INTO article_search_change (change_number, article_id) "
                           "SELECT generation, ? FROM cache_generation WHERE id = 1",
                           {articleID});
    return logged ? Error{} : logged.error();
  }

  // The result can be longer than limit. With rows numbered 5, 5 and 6, after 4 and limit 1, the
  // inner query stops at 5 and both rows of 5 are returned; the next call, after 5, starts at 6.
  // An article changed under two numbers is listed twice.
  Result<models::SearchChanges> GetChanges(const Context& ctx, std::uint64_t after,
                                           std::int64_t limit) override {
    models::SearchChanges changes;
    // With no newer rows the caller gets its own number back and keeps its position.
    changes.Latest = after;
    Error err = db->Query(
        ctx,
        // Whole change numbers only: the rows of the last number taken all come along.
        "SELECT change_number, article_id FROM article_search_change WHERE change_number > ? "
        "AND change_number <= (SELECT COALESCE(MAX(n), 0) FROM (SELECT change_number AS n FROM "
        "article_search_change WHERE change_number > ? ORDER BY change_number LIMIT ?) t) "
        "ORDER BY change_number, article_id",
        {static_cast<std::int64_t>(after), static_cast<std::int64_t>(after), limit},
        [&](const Row& row) {
          std::int64_t number = 0;
          std::int64_t id = 0;
          if (Error e = row.Scan(number, id)) return e;
          changes.ArticleIDs.push_back(id);
          // Rows arrive in rising order, so the last one leaves the highest number here.
          changes.Latest = static_cast<std::uint64_t>(number);
          return Error{};
        });
    if (err) return platform::Fail(std::move(err));
    return changes;
  }

  // An empty log gives 0 in place of MAX's NULL, which as the starting point for GetChanges reads
  // positive numbers from the first.
  Result<std::uint64_t> LatestChange(const Context& ctx) override {
    std::int64_t latest = 0;
    Error err =
        db->QueryRow(ctx, "SELECT COALESCE(MAX(change_number), 0) FROM article_search_change", {},
                     [&](const Row& row) { return row.Scan(latest); });
    if (err) return platform::Fail(std::move(err));
    return static_cast<std::uint64_t>(latest);
  }

  Result<std::string> DatabaseName(const Context& ctx) override {
    std::string name;
    Error err = db->QueryRow(ctx, "SELECT name FROM article_search_origin WHERE id = 1", {},
                             [&](const Row& row) { return row.Scan(name); });
    if (err) return platform::Fail(std::move(err));
    return name;
  }

  // Gives one pair per link: an article with three tags appears three times, and one without tags
  // not at all. The order is by tag name across articles, so callers group by the first member,
  // and each article's tags stay sorted.
  Result<std::vector<std::pair<std::int64_t, models::Tag>>> GetTagsByArticleIDs(
      const Context& ctx, const std::vector<std::int64_t>& ids) override {
    using Link = std::pair<std::int64_t, models::Tag>;
    if (ids.empty()) return std::vector<Link>{};
    const std::vector<Param> params = IDParams(ids);
    return db->QueryList<Link>(
        ctx,
        "SELECT at.article_id, t.id, t.url, t.tag FROM article_tag at JOIN tag t ON t.id = "
        "at.tag_id WHERE at.article_id IN (" +
            Placeholders(ids.size()) + ") ORDER BY t.tag, t.id",
        params, [](const Row& row, Link& link) {
          return row.Scan(link.first, link.second.ID, link.second.URL, link.second.Name);
        });
  }

 private:
  std::shared_ptr<platform::mysql::Pool> db;
  // Has to stay declared before find: members are initialized in declaration order, and find is
  // built from this one.
  const PublicArticles visible;
  const std::string find;
};

}  // namespace

std::shared_ptr<ISearchRepository> NewSearchRepository(std::shared_ptr<platform::mysql::Pool> db,
                                                       PublicArticles visible) {
  return std::make_shared<searchRepository>(std::move(db), std::move(visible));
}

}  // namespace blog::repositories
