/*
 * Remembers where imported articles came from and which old addresses lead to which article or
 * tag. The import side looks up a source and item pair, records the article made for it and adds
 * old addresses. The other repository resolves such an address to the current URL of its target.
 * Lookups that may find nothing use QueryList, so a missing row becomes an empty optional and not
 * an error.
 */
#include "internal/repositories/imports.hpp"

#include "internal/repositories/written.hpp"

namespace blog::repositories {

namespace {

using platform::mysql::Row;

// Turns a missing id into nullptr, which is bound as SQL NULL, so that it is not confused with an
// id of 0.
platform::mysql::Param Nullable(std::optional<std::int64_t> id) {
  if (id) return *id;
  return nullptr;
}

class importRepository final : public IImportRepository {
 public:
  explicit importRepository(std::shared_ptr<platform::mysql::Pool> pool) : db(std::move(pool)) {}

  // An empty optional means this source and item have not been remembered; an error means the
  // lookup itself failed.
  platform::Result<std::optional<std::int64_t>> FindArticle(const platform::Context& ctx,
                                                            std::string_view source,
                                                            std::string_view item) override {
    auto ids = db->QueryList<std::int64_t>(
        ctx, "SELECT article_id FROM import_source WHERE source = ? AND item = ?", {source, item},
        [](const Row& row, std::int64_t& id) { return row.Scan(id); });
    if (!ids) return platform::Fail(ids.error());
    if (ids->empty()) return std::optional<std::int64_t>();
    return ids->front();
  }

  // A plain insert: it does not replace an earlier link, so callers ask FindArticle first.
  platform::Error RememberArticle(const platform::Context& ctx, std::string_view source,
                                  std::string_view item, std::int64_t articleID) override {
    return Written(db->Exec(ctx,
                            "INSERT INTO import_source (source, item, article_id) VALUES (?, ?, ?)",
                            {source, item, articleID}));
  }

  // Returns true if the address was added and false if the path was already there, in which case
  // its existing target is kept.
  platform::Result<bool> AddOldAddress(const platform::Context& ctx, std::string_view path,
                                       std::optional<std::int64_t> articleID,
                                       std::optional<std::int64_t> tagID) override {
    // Selects a constant because only the presence of a row matters.
    auto existing = db->QueryList<std::int64_t>(
        ctx, "SELECT 1 FROM old_address WHERE path = ?", {path},
        [](const Row& row, std::int64_t& one) { return row.Scan(one); });
    if (!existing) return platform::Fail(existing.error());
    if (!existing->empty()) return false;
    auto added =
        db->Exec(ctx, "INSERT INTO old_address (path, article_id, tag_id) VALUES (?, ?, ?)",
                 {path, Nullable(articleID), Nullable(tagID)});
    if (!added) return platform::Fail(added.error());
    return true;
  }

 private:
  std::shared_ptr<platform::mysql::Pool> db;
};

class oldAddressRepository final : public IOldAddressRepository {
 public:
  explicit oldAddressRepository(std::shared_ptr<platform::mysql::Pool> pool)
      : db(std::move(pool)) {}

  // Takes the URLs from the article and tag tables at the time of the call, so a renamed target is
  // followed without touching old_address.
  platform::Result<std::optional<OldAddressTarget>> Find(const platform::Context& ctx,
                                                         std::string_view path) override {
    // The left joins keep the row when one target is NULL: an address with article 5 and no tag
    // gives that article's URL and a NULL tag URL. Inner joins would lose it.
    auto found = db->QueryList<OldAddressTarget>(
        ctx,
        "SELECT a.url, t.url FROM old_address o LEFT JOIN article a ON a.id = o.article_id "
        "LEFT JOIN tag t ON t.id = o.tag_id WHERE o.path = ?",
        {path},
        [](const Row& row, OldAddressTarget& t) { return row.Scan(t.articleURL, t.tagURL); });
    if (!found) return platform::Fail(found.error());
    // No row means an unknown path, unlike a found row whose URLs are both NULL.
    if (found->empty()) return std::optional<OldAddressTarget>();
    return found->front();
  }

 private:
  std::shared_ptr<platform::mysql::Pool> db;
};

}  // namespace

std::shared_ptr<IImportRepository> NewImportRepository(std::shared_ptr<platform::mysql::Pool> db) {
  return std::make_shared<importRepository>(std::move(db));
}

std::shared_ptr<IOldAddressRepository> NewOldAddressRepository(
    std::shared_ptr<platform::mysql::Pool> db) {
  return std::make_shared<oldAddressRepository>(std::move(db));
}

}  // namespace blog::repositories
