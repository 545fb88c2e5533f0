#pragma once

#include <set>

#include "internal/interfaces/cache.hpp"
#include "tests/support/fakes/journal.hpp"

namespace test_support {

// The page-data cache as the writes see it: the keys it holds, and the flushes that empty
// them. Nothing else is kept: a read misses, a store is dropped and a build fails.
struct FakeCache : blog::ICache {
  Journal& journal;
  std::set<std::string, std::less<>> keys;

  explicit FakeCache(Journal& j) : journal(j) {}

  void FlushAll() override {
    journal.Record("cache.FlushAll");
    keys.clear();
  }
  void FlushWhere(const std::function<bool(std::string_view key)>& drops) override {
    journal.Record("cache.FlushWhere");
    std::erase_if(keys, [&](const std::string& key) { return drops(key); });
  }

  std::optional<Entry> Get(std::string_view) override { return std::nullopt; }
  void Set(std::string, Entry) override {}
  std::uint64_t Generation() const override { return 0; }
  void Set(std::string, Entry, std::uint64_t) override {}
  platform::Result<Entry> GetOrBuild(std::string_view, const Builder&) override {
    return platform::Fail(NotFaked());
  }
  std::shared_ptr<const Made> FindMade(std::string_view, const Entry&) const override {
    return nullptr;
  }
  void KeepMade(std::string_view, const Entry&, std::shared_ptr<const Made>) override {}
  void RecountMade(std::string_view, const Entry&) override {}
};

}  // namespace test_support
