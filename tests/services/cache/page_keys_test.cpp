/*
 * Pins the exact text of the cache keys and which of them each reach empties, first on the key
 * functions alone and then through a cache made by Init. Emptying picks entries by the text of
 * their key, so a changed spelling could leave stale pages behind. The last tests follow shared
 * parts too, using a builder that records whether it was called to tell a kept part from a new
 * one.
 */
#include "internal/services/cache/page_keys.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "internal/services/cache/cache.hpp"
#include "internal/services/cache/store.hpp"

namespace blog::cache {
namespace {

// The keys are part of what other instances, the benchmarks and the operators see: each kind
// keeps its exact spelling.
TEST(PageKeys, EachKindKeepsItsSpelling) {
  // The first page has a spelling of its own for both the main list and a tag, and only later
  // pages carry a number. An empty slug gives the bare prefix.
  const std::vector<std::pair<std::string, std::string>> cases = {
      {keys::MainPage(1), "all-preview-articles"},
      {keys::MainPage(3), "page:3"},
      {keys::Article("Hello-World"), "articleHello-World"},
      {keys::Article(""), "article"},
      {keys::TagPage("cpp", 1), "tagcpp"},
      {keys::TagPage("cpp", 2), "page-tag:2:cpp"},
      {keys::Feed(), "feed:"},
      {keys::TagFeed("cpp"), "feed-tag:cpp"},
      {keys::Sitemap(), "sitemap"},
      {keys::SharedPart("tags-in-use"), "part:tags-in-use"},
  };
  for (const auto& [built, spelled] : cases) EXPECT_EQ(built, spelled);
}

// A tag that no active article is linked to shows only on the tag pages and feeds, and in the
// shared parts that may hold tags; any key of a kind not named is emptied too.
TEST(PageKeys, ATagPagesChangeReachesWhatCanShowAnUnusedTag) {
  // Near misses are included on purpose: "articletagged" contains "tag" but is an article, and
  // "page:2" begins like "page-tag:2:cpp" but is not reached.
  const std::vector<std::pair<std::string, bool>> cases = {
      {keys::MainPage(1), false},
      {keys::MainPage(2), false},
      {keys::Article("cpp"), false},
      {keys::Article("tagged"), false},
      {keys::Feed(), false},
      {keys::Sitemap(), false},
      {keys::TagPage("cpp", 1), true},
      {keys::TagPage("cpp", 2), true},
      {keys::TagFeed("cpp"), true},
      {keys::SharedPart("tags-in-use"), true},
      {keys::SharedPart("article-tags:7"), true},
      {"unknown-kind", true},
  };
  for (const auto& [key, reached] : cases) {
    EXPECT_EQ(keys::Reaches(Reach::kTagPages, key), reached) << key;
    EXPECT_TRUE(keys::Reaches(Reach::kEverywhere, key)) << key;
    EXPECT_FALSE(keys::Reaches(Reach::kNowhere, key)) << key;
  }
}

TEST(Cache, EmptyingAReachDropsWhatItReachesAndMovesTheGenerationOn) {
  const auto c = Init({.sharedParts = true});
  const auto page = std::make_shared<const platform::Value>(platform::Value::Map{});
  // Run again before the second emptying, because the first one has removed the tag entries.
  const auto fill = [&] {
    for (const std::string& key :
         {keys::MainPage(1), keys::Article("a"), keys::TagPage("t", 1), keys::TagFeed("t")}) {
      c->Set(key, page);
    }
    ASSERT_TRUE(c->SharedPart("tags-in-use", [] {
                   return platform::Result<platform::Value>(platform::Value::List{});
                 }).has_value());
  };
  // Asking is the only probe used, and it has a side effect: when the part is missing, this call
  // builds it and puts an empty list in its place.
  const auto partKept = [&] {
    bool built = false;
    (void)c->SharedPart("tags-in-use", [&] {
      built = true;
      return platform::Result<platform::Value>(platform::Value::List{});
    });
    return !built;
  };
  fill();
  const std::uint64_t before = c->Generation();
  c->Empty(Reach::kNowhere);
  // An unmoved generation means that pages being built at this moment can still be stored.
  EXPECT_EQ(c->Generation(), before);
  EXPECT_TRUE(c->Get(keys::TagPage("t", 1)).has_value());
  EXPECT_TRUE(partKept());

  c->Empty(Reach::kTagPages);
  // The generation moves even though only some keys were dropped, so a build that began earlier
  // cannot bring back old tag data.
  EXPECT_GT(c->Generation(), before);
  EXPECT_TRUE(c->Get(keys::MainPage(1)).has_value());
  EXPECT_TRUE(c->Get(keys::Article("a")).has_value());
  EXPECT_FALSE(c->Get(keys::TagPage("t", 1)).has_value());
  EXPECT_FALSE(c->Get(keys::TagFeed("t")).has_value());
  EXPECT_FALSE(partKept());

  fill();
  c->Empty(Reach::kEverywhere);
  EXPECT_FALSE(c->Get(keys::MainPage(1)).has_value());
  EXPECT_FALSE(c->Get(keys::Article("a")).has_value());
}

TEST(Cache, SharedPartsAreKeptOnlyWhenAskedFor) {
  for (const bool kept : {false, true}) {
    const auto c = Init({.sharedParts = kept});
    int builds = 0;
    const auto build = [&] {
      ++builds;
      return platform::Result<platform::Value>(platform::Value::List{platform::Value("cpp")});
    };
    for (int i = 0; i < 2; ++i) {
      auto part = c->SharedPart("tags-in-use", build);
      ASSERT_TRUE(part.has_value());
      EXPECT_EQ(part->AsList().at(0).AsString(), "cpp");
    }
    // Two requests cost one build when parts are kept and two when they are not; the value is the
    // same either way.
    EXPECT_EQ(builds, kept ? 1 : 2) << kept;
    // A kept part is an ordinary entry under its prefixed key, which is how emptying by key
    // reaches it.
    EXPECT_EQ(c->Get(keys::SharedPart("tags-in-use")).has_value(), kept) << kept;
  }
}

}  // namespace
}  // namespace blog::cache
