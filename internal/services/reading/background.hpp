#pragma once

#include <memory>
#include <thread>

#include "internal/interfaces/service_provider.hpp"

namespace blog::reading {

// Works out the reading time of the articles saved before it was kept (or written behind the
// server's back), on a thread of its own, so that serving starts at once; then empties the page
// cache, whose lists were built without them. One process-log line when it filled any, or when
// it failed.
std::jthread FillMissingInBackground(std::shared_ptr<const IServiceProvider> sp);

}  // namespace blog::reading
