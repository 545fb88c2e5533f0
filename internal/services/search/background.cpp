/*
 * Starts the two threads that maintain the search index: one makes a single pass over the articles
 * without an index row, the other keeps the index current until it is stopped. Both hold their own
 * share of the service provider and hand their jthread's stop token to the search service.
 */
#include "internal/services/search/background.hpp"

#include <chrono>
#include <string>

#include "internal/platform/log/log.hpp"

namespace blog::search {

std::jthread IndexMissingInBackground(std::shared_ptr<const IServiceProvider> sp) {
  return std::jthread([sp = std::move(sp)](std::stop_token stop) {
    const auto start = std::chrono::steady_clock::now();
    auto indexed = sp->GetSearchService().IndexMissing(platform::Context{}, stop);
    if (!indexed) {
      platform::log::Print("search index: indexing the articles without a row failed: " +
                           indexed.error().Text());
      return;
    }
    if (*indexed == 0) return;  // the usual start: every article has its row
    const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(
                        std::chrono::steady_clock::now() - start)
                        .count();
    platform::log::Print("search index: " + std::to_string(*indexed) +
                         " articles without a row indexed in " + std::to_string(ms) + " ms");
  });
}

std::jthread KeepIndexInBackground(std::shared_ptr<const IServiceProvider> sp) {
  constexpr std::chrono::milliseconds kWithoutSync{1000};
  const std::chrono::milliseconds sync = sp->GetEnvService().GetCacheSync();
  // A zero or negative setting counts as none: 0 gives a period of 1000 ms, while 250 stays 250.
  const std::chrono::milliseconds period = sync.count() > 0 ? sync : kWithoutSync;
  return std::jthread([sp = std::move(sp), period](std::stop_token stop) {
    sp->GetSearchService().KeepIndex(stop, period);
  });
}

}  // namespace blog::search
