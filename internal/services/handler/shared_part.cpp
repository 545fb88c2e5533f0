#include "internal/services/handler/shared_part.hpp"

#include <string>

namespace blog::handler {

platform::Result<platform::Value> SharedPart(const IServiceProvider& sp, std::string_view name,
                                             const ICache::Builder& build) {
  if (!sp.GetEnvService().IsCacheSharedParts()) return build();
  auto part = sp.GetCacheService().GetOrBuild("part:" + std::string(name), build);
  if (!part) return platform::Fail(part.error());
  return **part;  // lists and records are shared by the copy
}

}  // namespace blog::handler
