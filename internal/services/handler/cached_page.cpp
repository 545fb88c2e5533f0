#include "internal/services/handler/cached_page.hpp"

#include <memory>

namespace blog::handler {

namespace {

// Browsers and proxies may keep a page but ask again each time; the entity tag makes the
// asking cheap.
constexpr std::string_view kPageCacheControl = "no-cache";

}  // namespace

PageWriter HtmlPage(std::string_view templateName) {
  return [templateName](platform::http::Context& c, const platform::Value& data) {
    return c.Render(templateName, data, "_layout");
  };
}

PageWriter StoredBody(std::string_view contentType) {
  return [contentType](platform::http::Context& c, const platform::Value& data) {
    c.Res().SetHeader("Content-Type", contentType);
    c.Res().SetBody(data.AsString());
    return platform::Error();
  };
}

platform::Error RenderCached(platform::http::Context& c, ICache& cache, RenderedPages& rendered,
                             std::string key, const PageWriter& write,
                             const std::function<platform::Result<platform::Value>()>& build) {
  auto data = cache.GetOrBuild(key, build);
  if (!data) return data.error();
  auto render = [&]() -> platform::Result<RenderedPages::Rendered> {
    if (platform::Error err = write(c, **data)) return platform::Fail(err);
    platform::http::Response& res = c.Res();
    return RenderedPages::Rendered{res.TakeBody(), std::string(res.Header("Content-Type"))};
  };
  auto page = rendered.Get(cache, key, *data, RenderedPages::Clock::now(), render);
  if (!page) return page.error();
  const std::size_t formBytes = (*page)->FormBytes();
  platform::http::SendRepresentation(c, **page, kPageCacheControl);
  // Sending made a compressed form, which the cache counts with the render that holds it.
  if ((*page)->FormBytes() != formBytes) cache.RecountMade(key, *data);
  return {};
}

}  // namespace blog::handler
