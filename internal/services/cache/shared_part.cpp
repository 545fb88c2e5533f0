#include "internal/services/cache/shared_part.hpp"

#include "internal/services/cache/page_keys.hpp"

namespace blog::cache {

platform::Result<platform::Value> SharedPart(Store& store, bool kept, std::string_view name,
                                             const ICache::Builder& build) {
  if (!kept) return build();
  auto part = store.GetOrBuild(keys::SharedPart(name), build);
  if (!part) return platform::Fail(part.error());
  return **part;  // lists and records are shared by the copy
}

}  // namespace blog::cache
