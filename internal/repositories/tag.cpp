#include "internal/repositories/tag.hpp"

#include <string>

#include "internal/repositories/columns.hpp"
#include "internal/repositories/public_articles.hpp"
#include "internal/repositories/written.hpp"

namespace blog::repositories {

namespace {

using platform::mysql::Param;
using platform::mysql::Row;

// The tag columns every read lists, in the order ScanTag takes them: directly, or through the
// alias "t" in the joins with article_tag.
constexpr std::string_view kColumns = "id, url, tag";
const std::string kSelectTag = "SELECT " + std::string(kColumns) + " FROM tag";
const std::string kSelectLinkedTag = "SELECT " + Qualified("t", kColumns) +
                                     " FROM article_tag at, tag t WHERE t.id = at.tag_id AND ";

// The tags that have links, read off the link index one tag at a time (so the cost follows
// the tags in use, not all tags nor all links), then for each its links in index order until
// the first whose article is active. A subquery with a LIMIT is run per tag as written: the
// server does not turn it into a join that it may then plan by scanning every active article
// first, which it does for an EXISTS once its statistics know the articles outnumber the tags.
std::string SelectTagInUse(const PublicArticles& visible) {
  return "SELECT " + Qualified("t", kColumns) +
         " FROM (SELECT tag_id FROM article_tag GROUP BY tag_id) linked STRAIGHT_JOIN tag t ON "
         "t.id = linked.tag_id WHERE (SELECT 1 FROM article_tag at STRAIGHT_JOIN article a ON "
         "a.id = at.article_id WHERE at.tag_id = t.id AND " +
         visible.Condition("a.") + " LIMIT 1) IS NOT NULL";
}

Error ScanTag(const Row& row, models::Tag& t) { return row.Scan(t.ID, t.URL, t.Name); }

class tagRepository final : public ITagRepository {
 public:
  tagRepository(std::shared_ptr<platform::mysql::Pool> pool, PublicArticles visible)
      : db(std::move(pool)),
        visible(std::move(visible)),
        selectTagInUse(SelectTagInUse(this->visible)),
        selectUsed(kSelectLinkedTag + "at.article_id IN(SELECT id FROM article WHERE " +
                   this->visible.Condition() + ") GROUP BY t.id") {}

  Result<std::vector<models::Tag>> GetAll(const Context& ctx) override {
    return db->QueryList<models::Tag>(ctx, kSelectTag, {}, ScanTag);
  }

  Result<std::vector<models::Tag>> GetAllUsed(const Context& ctx) override {
    const std::string now = visible.Now();
    std::vector<Param> params;
    visible.Bind(params, now);
    return db->QueryList<models::Tag>(ctx, selectUsed, params, ScanTag);
  }

  Result<std::vector<models::Tag>> GetAllInUse(const Context& ctx) override {
    const std::string now = visible.Now();
    std::vector<Param> params;
    visible.Bind(params, now);
    return db->QueryList<models::Tag>(ctx, selectTagInUse, params, ScanTag);
  }

  Result<std::vector<models::Tag>> GetByArticleID(const Context& ctx, std::int64_t id) override {
    return db->QueryList<models::Tag>(ctx, kSelectLinkedTag + "at.article_id = ?", {id}, ScanTag);
  }

  Result<models::Tag> GetByID(const Context& ctx, std::int64_t id) override {
    return db->QueryOne<models::Tag>(ctx, kSelectTag + " WHERE id = ? LIMIT 1", {id}, ScanTag);
  }

  Result<models::Tag> GetByURL(const Context& ctx, std::string_view tag) override {
    return db->QueryOne<models::Tag>(ctx, kSelectTag + " WHERE url = ? LIMIT 1", {tag}, ScanTag);
  }

  Result<bool> IsUsed(const Context& ctx, std::int64_t id) override {
    auto count = db->QueryOne<std::int64_t>(
        ctx, "SELECT COUNT(tag_id) FROM article_tag WHERE tag_id = ?", {id},
        [](const Row& row, std::int64_t& n) { return row.Scan(n); });
    if (!count) return platform::Fail(count.error());
    return *count > 0;
  }

  Result<bool> IsLinkedToActiveLocked(const Context& ctx, std::int64_t id) override {
    auto scanID = [](const Row& row, std::int64_t& n) { return row.Scan(n); };
    auto tag = db->QueryList<std::int64_t>(ctx, "SELECT id FROM tag WHERE id = ? FOR UPDATE", {id},
                                           scanID);
    if (!tag) return platform::Fail(tag.error());
    auto active = db->QueryList<std::int64_t>(
        ctx,
        "SELECT a.id FROM article_tag at STRAIGHT_JOIN article a ON a.id = at.article_id "
        "WHERE at.tag_id = ? AND a.is_active = 1 LIMIT 1 LOCK IN SHARE MODE",
        {id}, scanID);
    if (!active) return platform::Fail(active.error());
    return !active->empty();
  }

  Result<std::int64_t> Add(const Context& ctx, const models::Tag& m) override {
    return db->Exec(ctx, "INSERT INTO tag (tag, url) VALUES (?, ?)", {m.Name, m.URL});
  }

  Error Update(const Context& ctx, const models::Tag& m) override {
    return Written(
        db->Exec(ctx, "UPDATE tag SET tag = ?, url = ? WHERE id = ?", {m.Name, m.URL, m.ID}));
  }

  Error Delete(const Context& ctx, std::int64_t id) override {
    return Written(db->Exec(ctx, "DELETE FROM tag WHERE id = ?", {id}));
  }

 private:
  std::shared_ptr<platform::mysql::Pool> db;
  const PublicArticles visible;
  const std::string selectTagInUse;
  const std::string selectUsed;
};

}  // namespace

std::shared_ptr<ITagRepository> NewTagRepository(std::shared_ptr<platform::mysql::Pool> db,
                                                 PublicArticles visible) {
  return std::make_shared<tagRepository>(std::move(db), std::move(visible));
}

}  // namespace blog::repositories
