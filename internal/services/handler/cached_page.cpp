#include "internal/services/handler/cached_page.hpp"

#include <memory>

namespace blog::handler {

namespace {

platform::Error RenderAndKeep(platform::http::Context& c, RenderedPages& rendered,
                              std::string_view key, std::string_view templateName,
                              const ICache::Entry& data) {
  if (platform::Error err = c.Render(templateName, *data, "_layout")) return err;
  rendered.Keep(key, data, c.Res().Body(), RenderedPages::Clock::now());
  return {};
}

}  // namespace

platform::Error RenderCached(platform::http::Context& c, ICache& cache, RenderedPages& rendered,
                             std::string key, std::string_view templateName,
                             const std::function<platform::Result<platform::Value>()>& build) {
  if (auto hit = cache.Get(key)) {
    if (auto body = rendered.Find(key, *hit, RenderedPages::Clock::now())) {
      c.Res().SetHeader("Content-Type", platform::http::kTextHtml);
      c.Res().SetBody(*body);
      return {};
    }
    return RenderAndKeep(c, rendered, key, templateName, *hit);
  }

  const std::uint64_t generation = cache.Generation();
  auto data = build();
  if (!data) return data.error();
  auto entry = std::make_shared<const platform::Value>(std::move(*data));
  cache.Set(key, entry, generation);
  return RenderAndKeep(c, rendered, key, templateName, entry);
}

}  // namespace blog::handler
