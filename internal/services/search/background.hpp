#pragma once

#include <memory>
#include <thread>

#include "internal/interfaces/service_provider.hpp"

namespace blog::search {

// Indexes the articles that have no index row yet on a thread of its own, so that serving
// starts at once; writes one process-log line when it has indexed any, or when it fails.
// Until then the search covers what is indexed.
std::jthread IndexMissingInBackground(std::shared_ptr<const IServiceProvider> sp);

// Keeps this instance's search index (ISearchService::KeepIndex) on a thread of its own: every
// CACHE_SYNC_MS, or every second without it, it takes in what other instances wrote.
std::jthread KeepIndexInBackground(std::shared_ptr<const IServiceProvider> sp);

}  // namespace blog::search
