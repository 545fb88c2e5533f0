/*
 * Gives reading minutes to the articles that have none, batch by batch, on a thread of its own.
 * FillMissing walks the articles by id, counts the words of each and stores the minutes. The
 * thread around it flushes the cache once something was filled, and logs the result or the error.
 */
#include "internal/services/reading/background.hpp"

#include <chrono>
#include <string>

#include "internal/helpers/reading_time/reading_time.hpp"
#include "internal/platform/log/log.hpp"

namespace blog::reading {

namespace {

constexpr std::int64_t kBatch = 100;

platform::Result<std::int64_t> FillMissing(IArticleReadingRepository& repository,
                                           const std::stop_token& stop) {
  std::int64_t filled = 0;
  std::int64_t after = 0;
  // The stop is looked at between batches only, so a stop asked for in mid-batch waits for the
  // rest of that batch.
  while (!stop.stop_requested()) {
    auto batch = repository.WithoutMinutes(platform::Context{}, after, kBatch);
    if (!batch) return platform::Fail(batch.error());
    if (batch->empty()) break;
    for (const models::Article& a : *batch) {
      const auto minutes = reading_time::Minutes(reading_time::CountWords(a.Text));
      if (platform::Error err =
              repository.Set(platform::Context{}, a.ID, static_cast<std::int64_t>(minutes)))
        return platform::Fail(err);
      ++filled;
    }
    // The next batch is asked for after the last id of this one: a batch ending with article 250
    // makes the next call pass 250.
    after = batch->back().ID;
  }
  return filled;
}

}  // namespace

std::jthread FillMissingInBackground(std::shared_ptr<const IServiceProvider> sp) {
  return std::jthread([sp = std::move(sp)](std::stop_token stop) {
    const auto start = std::chrono::steady_clock::now();
    auto filled = FillMissing(sp->GetArticleReadingRepository(), stop);
    if (!filled) {
      platform::log::Print("reading time: working out the articles without one failed: " +
                           filled.error().Text());
      return;
    }
    if (*filled == 0) return;  // the usual start: every article has one
    sp->GetCacheService().FlushAll();
    const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(
                        std::chrono::steady_clock::now() - start)
                        .count();
    platform::log::Print("reading time: " + std::to_string(*filled) +
                         " articles without one worked out in " + std::to_string(ms) + " ms");
  });
}

}  // namespace blog::reading
