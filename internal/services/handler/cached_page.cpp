#include "internal/services/handler/cached_page.hpp"

#include <memory>

namespace blog::handler {

platform::Error RenderCached(platform::http::Context& c, ICache& cache, std::string key,
                             std::string_view templateName,
                             const std::function<platform::Result<platform::Value>()>& build) {
  if (auto hit = cache.Get(key)) return c.Render(templateName, **hit, "_layout");

  const std::uint64_t generation = cache.Generation();
  auto data = build();
  if (!data) return data.error();
  auto entry = std::make_shared<const platform::Value>(std::move(*data));
  cache.Set(std::move(key), entry, generation);
  return c.Render(templateName, *entry, "_layout");
}

}  // namespace blog::handler
