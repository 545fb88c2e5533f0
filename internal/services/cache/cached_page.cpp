#include "internal/services/cache/cached_page.hpp"

#include <string>

#include "internal/platform/http/representation.hpp"

namespace blog::cache {

namespace {

// Browsers and proxies may keep a page but ask again each time; the entity tag makes the
// asking cheap.
constexpr std::string_view kPageCacheControl = "no-cache";

}  // namespace

platform::Error ServePage(platform::http::Context& c, Store& store, RenderedPages& rendered,
                          std::string_view key, const ICache::PageWriter& write,
                          const ICache::Builder& build) {
  auto data = store.GetOrBuild(key, build);
  if (!data) return data.error();
  auto render = [&]() -> platform::Result<RenderedPages::Rendered> {
    if (platform::Error err = write(c, **data)) return platform::Fail(err);
    platform::http::Response& res = c.Res();
    return RenderedPages::Rendered{res.TakeBody(), std::string(res.Header("Content-Type"))};
  };
  auto page = rendered.Get(store, key, *data, RenderedPages::Clock::now(), render);
  if (!page) return page.error();
  const std::size_t formBytes = (*page)->FormBytes();
  platform::http::SendRepresentation(c, **page, kPageCacheControl);
  // Sending made a compressed form, which the store counts with the render that holds it.
  if ((*page)->FormBytes() != formBytes) store.RecountMade(key, *data);
  return {};
}

}  // namespace blog::cache
