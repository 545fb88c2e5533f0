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

std::vector<Param> IDParams(const std::vector<std::int64_t>& ids) {
  return {ids.begin(), ids.end()};
}

Error ScanIndexed(const Row& row, models::Article& a) {
  return row.Scan(a.ID, a.URL, a.PublishTime, a.Title, a.PreviewText, a.Text, a.IsActive);
}

class searchRepository final : public ISearchRepository {
 public:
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

  Error AddMissing(const Context& ctx, const std::vector<models::SearchIndexRow>& rows) override {
    if (rows.empty()) return {};
    std::string sql = "INSERT IGNORE INTO article_search (article_id, title_words, words) VALUES ";
    std::vector<Param> params;
    for (std::size_t i = 0; i < rows.size(); ++i) {
      sql += i ? ", (?, ?, ?)" : "(?, ?, ?)";
      params.insert(params.end(), {rows[i].ArticleID, rows[i].TitleWords, rows[i].Words});
    }
    return Written(db->Exec(ctx, sql, params));
  }

  Result<std::vector<models::Article>> GetUnindexed(const Context& ctx, std::int64_t afterID,
                                                    std::int64_t limit) override {
    return db->QueryList<models::Article>(
        ctx,
        "SELECT a.id, a.url, a.publish_time, a.title, a.preview_text, a.text, a.is_active FROM "
        "article a WHERE a.id > ? AND NOT EXISTS (SELECT 1 FROM article_search s WHERE "
        "s.article_id = a.id) ORDER BY a.id LIMIT ?",
        {afterID, limit}, ScanIndexed);
  }

  Result<models::SearchHits> Find(const Context& ctx, std::string_view allTerms,
                                  std::string_view anyTerms, std::int64_t offset,
                                  std::int64_t limit) override {
    models::SearchHits hits;
    const std::string now = visible.Now();
    std::vector<Param> params;
    visible.Bind(params, now);
    params.insert(params.end(), {allTerms, anyTerms, allTerms, limit, offset});
    Error err = db->Query(ctx, find, params, [&](const Row& row) {
      std::int64_t id = 0;
      if (Error e = row.Scan(id, hits.Total)) return e;
      hits.IDs.push_back(id);
      return Error{};
    });
    if (err) return platform::Fail(std::move(err));
    return hits;
  }

  Result<std::vector<models::Article>> GetByIDs(const Context& ctx,
                                                const std::vector<std::int64_t>& ids) override {
    if (ids.empty()) return std::vector<models::Article>{};
    const std::vector<Param> params = IDParams(ids);
    return db->QueryList<models::Article>(
        ctx,
        "SELECT id, url, publish_time, title, preview_text, text, is_active FROM article WHERE "
        "id IN (" +
            Placeholders(ids.size()) + ")",
        params, ScanIndexed);
  }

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
  const PublicArticles visible;
  const std::string find;
};

}  // namespace

std::shared_ptr<ISearchRepository> NewSearchRepository(std::shared_ptr<platform::mysql::Pool> db,
                                                       PublicArticles visible) {
  return std::make_shared<searchRepository>(std::move(db), std::move(visible));
}

}  // namespace blog::repositories
