#include "internal/services/writes/reach.hpp"

#include <algorithm>
#include <array>
#include <string_view>

namespace blog::writes {

namespace {

// The page-data keys that cannot show a tag no active article is linked to, by how they
// begin: the main page and its later pages, the article pages (their own tags and the
// sidebar's are those of active articles), the main feed and the sitemap (tags in use only).
// Every other key goes, the tag pages and tag feeds among them, and so does any kind of key
// not named here.
constexpr std::array<std::string_view, 5> kBlindToUnusedTags = {
    "all-preview-articles", "page:", "article", "feed:", "sitemap"};

bool CanShowAnUnusedTag(std::string_view key) {
  return std::ranges::none_of(kBlindToUnusedTags,
                              [&](std::string_view kept) { return key.starts_with(kept); });
}

}  // namespace

Reach ReachEmptied(const IEnv& env, Reach reach) {
  return env.IsCacheFlushAffected() ? reach : Reach::kEverywhere;
}

void EmptyCache(ICache& cache, Reach reach) {
  switch (reach) {
    case Reach::kNowhere:
      return;
    case Reach::kTagPages:
      cache.FlushWhere(CanShowAnUnusedTag);
      return;
    case Reach::kEverywhere:
      cache.FlushAll();
      return;
  }
}

}  // namespace blog::writes
