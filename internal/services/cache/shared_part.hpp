#pragma once

#include <string_view>

#include "internal/interfaces/cache.hpp"
#include "internal/services/cache/store.hpp"

namespace blog::cache {

// ICache::SharedPart: with `kept` the part is stored in `store` under its part key, so it is
// read once and shared by every page built until the next flush; otherwise `build` runs for
// every page.
platform::Result<platform::Value> SharedPart(Store& store, bool kept, std::string_view name,
                                             const ICache::Builder& build);

}  // namespace blog::cache
