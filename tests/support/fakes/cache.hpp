#pragma once

#include <set>

#include "internal/interfaces/cache.hpp"
#include "internal/services/cache/page_keys.hpp"
#include "tests/support/fakes/journal.hpp"

namespace test_support {

// The page-data cache as the writes see it: the keys it holds, and the emptying that drops
// them by the cache's own rules of reach. Nothing else is kept: a read misses, a store is
// dropped and a page or part fails to build.
struct FakeCache : blog::ICache {
  Journal& journal;
  std::set<std::string, std::less<>> keys;

  explicit FakeCache(Journal& j) : journal(j) {}

  void FlushAll() override {
    journal.Record("cache.FlushAll");
    keys.clear();
  }
  void Empty(blog::Reach reach) override {
    switch (reach) {
      case blog::Reach::kNowhere:
        return;
      case blog::Reach::kTagPages:
        journal.Record("cache.Empty tag pages");
        break;
      case blog::Reach::kEverywhere:
        journal.Record("cache.Empty everywhere");
        break;
    }
    std::erase_if(keys,
                  [&](const std::string& key) { return blog::cache::keys::Reaches(reach, key); });
  }

  std::optional<Entry> Get(std::string_view) override { return std::nullopt; }
  void Set(std::string, Entry) override {}
  std::uint64_t Generation() const override { return 0; }
  platform::Error ServePage(platform::http::Context&, std::string_view, const PageWriter&,
                            const Builder&) override {
    return NotFaked();
  }
  platform::Result<platform::Value> SharedPart(std::string_view, const Builder&) override {
    return platform::Fail(NotFaked());
  }
};

}  // namespace test_support
