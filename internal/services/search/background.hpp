#pragma once

#include <memory>
#include <thread>

#include "internal/interfaces/service_provider.hpp"

namespace blog::search {

// Indexes the articles that have no index row yet on a thread of its own, so that serving
// starts at once; writes one process-log line when it has indexed any, or when it fails.
// Until then the search covers what is indexed.
std::jthread IndexMissingInBackground(std::shared_ptr<const IServiceProvider> sp);

}  // namespace blog::search
