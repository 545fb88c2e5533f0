/*
 * Joins the page store, the rendered pages and the shared parts behind one cache object. Plain
 * reads, writes and flushes go straight to the store; serving a page takes its data from the
 * store, then its render, which is kept in the same store entry.
 */
#include "internal/services/cache/cache.hpp"

#include "internal/services/cache/cached_page.hpp"
#include "internal/services/cache/page_keys.hpp"
#include "internal/services/cache/rendered_pages.hpp"
#include "internal/services/cache/shared_part.hpp"
#include "internal/services/cache/store.hpp"

namespace blog::cache {

namespace {

class cache final : public ICache, public StatisticsSource {
 public:
  explicit cache(Options options) : options_(options), store_(options) {}

  void FlushAll() override { store_.FlushAll(); }
  std::optional<Entry> Get(std::string_view key) override { return store_.Get(key); }
  void Set(std::string key, Entry value) override { store_.Set(std::move(key), std::move(value)); }
  std::uint64_t Generation() const override { return store_.Generation(); }

  void Empty(Reach reach) override {
    switch (reach) {
      case Reach::kNowhere:
        return;
      case Reach::kTagPages:
        // By the key prefixes, page-tag:2:x goes and page:2 stays. FlushWhere also moves the
        // generation on, so a page whose build began before the flush is returned to its request
        // but not stored.
        store_.FlushWhere(
            [](std::string_view key) { return keys::Reaches(Reach::kTagPages, key); });
        return;
      case Reach::kEverywhere:
        store_.FlushAll();
        return;
    }
  }

  platform::Error ServePage(platform::http::Context& c, std::string_view key,
                            const PageWriter& write, const Builder& build) override {
    return blog::cache::ServePage(c, store_, rendered_, key, write, build);
  }

  platform::Result<platform::Value> SharedPart(std::string_view name,
                                               const Builder& build) override {
    return blog::cache::SharedPart(store_, options_.sharedParts, name, build);
  }

  Statistics Stats() const override { return store_.Stats(); }

 private:
  const Options options_;
  Store store_;
  // Coordinates the renders under way; finished ones sit in store_'s entries, so flushing store_
  // drops them too.
  RenderedPages rendered_;
};

}  // namespace

std::shared_ptr<ICache> Init(Options options) { return std::make_shared<cache>(options); }

}  // namespace blog::cache
