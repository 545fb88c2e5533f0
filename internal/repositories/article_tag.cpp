/*
 * Keeps the rows of article_tag that link articles to tags, each method sending one statement
 * through the shared pool. Add and Delete grow their SQL by one placeholder group per tag id and
 * push the parameters in the same order, so ids travel as bound values and not as SQL text.
 * Written then keeps the error of the write and drops its id.
 */
#include "internal/repositories/article_tag.hpp"

#include "internal/repositories/written.hpp"

#include <string>

namespace blog::repositories {

namespace {

using platform::mysql::Param;

class articleTagRepository final : public IArticleTagRepository {
 public:
  explicit articleTagRepository(std::shared_ptr<platform::mysql::Pool> pool)
      : db(std::move(pool)) {}

  // One insert for all the links: a "(?, ?)" group per id, parameters in pairs.
  Error Add(const Context& ctx, std::int64_t articleID,
            const std::vector<std::int64_t>& tagIDs) override {
    // No ids is a success without a statement: VALUES with no group after it is not valid SQL.
    if (tagIDs.empty()) return {};
    std::string sql = "INSERT INTO article_tag (article_id, tag_id) VALUES ";
    std::vector<Param> params;
    params.reserve(tagIDs.size() * 2);
    for (const auto id : tagIDs) {
      sql += "(?, ?),";
      params.emplace_back(articleID);
      params.emplace_back(id);
    }
    // Drops the comma after the last group: tags 4 and 9 give "(?, ?),(?, ?)" with articleID, 4,
    // articleID, 9.
    sql.pop_back();
    return Written(db->Exec(ctx, sql, params));
  }

  Error Delete(const Context& ctx, std::int64_t articleID,
               const std::vector<std::int64_t>& tagIDs) override {
    // MySQL rejects an empty "IN ()".
    if (tagIDs.empty()) return {};
    std::string sql = "DELETE FROM article_tag WHERE article_id = ? AND tag_id IN (";
    std::vector<Param> params;
    // One more than the ids, as the article id fills the first placeholder.
    params.reserve(tagIDs.size() + 1);
    params.emplace_back(articleID);
    for (const auto id : tagIDs) {
      sql += "?,";
      params.emplace_back(id);
    }
    sql.pop_back();
    sql += ")";
    return Written(db->Exec(ctx, sql, params));
  }

  Error DeleteByArticleID(const Context& ctx, std::int64_t articleID) override {
    return Written(db->Exec(ctx, "DELETE FROM article_tag WHERE article_id = ?", {articleID}));
  }

 private:
  std::shared_ptr<platform::mysql::Pool> db;
};

}  // namespace

std::shared_ptr<IArticleTagRepository> NewArticleTagRepository(
    std::shared_ptr<platform::mysql::Pool> db) {
  return std::make_shared<articleTagRepository>(std::move(db));
}

}  // namespace blog::repositories
