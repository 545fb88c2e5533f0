#include "internal/services/cache/page_keys.hpp"

#include <algorithm>
#include <array>

namespace blog::cache::keys {

namespace {

// How the keys of each kind begin, and whether a tag that no active article is linked to can
// show on that kind of page. The main page and its later pages, the article pages (their own
// tags and the sidebar's are those of active articles), the main feed and the sitemap (tags in
// use only) cannot; the tag pages, the tag feeds and the shared parts can, and so can any kind
// of key not named here.
struct Kind {
  std::string_view prefix;
  bool showsUnusedTags;
};

constexpr Kind kMainPage{"all-preview-articles", false};
constexpr Kind kMainPageLater{"page:", false};
constexpr Kind kArticle{"article", false};
constexpr Kind kTagPage{"tag", true};
constexpr Kind kTagPageLater{"page-tag:", true};
constexpr Kind kFeed{"feed:", false};
constexpr Kind kTagFeed{"feed-tag:", true};
constexpr Kind kSitemap{"sitemap", false};
constexpr Kind kSharedPart{"part:", true};
constexpr Kind kSeries{"series:", false};
constexpr Kind kSeriesFeed{"feed-series:", false};

constexpr std::array kKinds = {kMainPage,     kMainPageLater, kArticle,   kTagPage,
                               kTagPageLater, kFeed,          kTagFeed,   kSitemap,
                               kSharedPart,   kSeries,        kSeriesFeed};

bool CanShowAnUnusedTag(std::string_view key) {
  return std::ranges::none_of(kKinds, [&](const Kind& kind) {
    return !kind.showsUnusedTags && key.starts_with(kind.prefix);
  });
}

}  // namespace

std::string MainPage(std::size_t page) {
  if (page == 1) return std::string(kMainPage.prefix);
  return std::string(kMainPageLater.prefix) + std::to_string(page);
}

std::string Article(std::string_view slug) { return std::string(kArticle.prefix).append(slug); }

std::string TagPage(std::string_view slug, std::size_t page) {
  if (page == 1) return std::string(kTagPage.prefix).append(slug);
  return std::string(kTagPageLater.prefix) + std::to_string(page) + ":" + std::string(slug);
}

std::string Feed() { return std::string(kFeed.prefix); }

std::string TagFeed(std::string_view slug) { return std::string(kTagFeed.prefix).append(slug); }

std::string Sitemap() { return std::string(kSitemap.prefix); }

std::string Series(std::string_view slug) { return std::string(kSeries.prefix).append(slug); }

std::string SeriesFeed(std::string_view slug) {
  return std::string(kSeriesFeed.prefix).append(slug);
}

std::string SharedPart(std::string_view name) {
  return std::string(kSharedPart.prefix).append(name);
}

bool Reaches(Reach reach, std::string_view key) {
  switch (reach) {
    case Reach::kNowhere:
      return false;
    case Reach::kTagPages:
      return CanShowAnUnusedTag(key);
    case Reach::kEverywhere:
      return true;
  }
  return true;
}

}  // namespace blog::cache::keys
