/*
 * Reuses a recent render of a page or makes a new one, with overlapping requests for the same page
 * data sharing a single run. Get looks in the cache, then among the running flights, and otherwise
 * registers its own flight and hands over to Lead. Lead renders outside the mutex, keeps the
 * result, wakes the waiters and removes the flight, in that order.
 */
#include "internal/services/handler/rendered_pages.hpp"

#include <exception>

namespace blog::handler {

RenderedPages::Outcome RenderedPages::Get(
    ICache& cache, std::string_view key, const ICache::Entry& data, Clock::time_point now,
    const std::function<platform::Result<Rendered>()>& render) {
  if (Page page = Find(cache, key, data, now)) return page;
  std::promise<Outcome> promise;
  std::shared_ptr<const Flight> flight;
  {
    std::unique_lock lock(flightsMutex_);
    auto it = flights_.find(key);
    // The flight holds its data weakly, so it does not keep flushed page data alive; once that
    // data is gone, lock() gives null and the flight no longer matches.
    if (it != flights_.end() && it->second->data.lock() == data) {
      std::shared_future<Outcome> outcome = it->second->outcome;
      // The future is copied and the mutex released before waiting, because the leader needs the
      // same mutex in Land.
      lock.unlock();
      return outcome.get();
    }
    // A render may have landed since the look above.
    if (Page page = Find(cache, key, data, now)) return page;
    flight = std::make_shared<const Flight>(Flight{data, promise.get_future().share()});
    // A render of older page data (from before a flush) is left to finish alone.
    flights_.insert_or_assign(std::string(key), flight);
  }
  return Lead(cache, key, data, now, flight, promise, render);
}

RenderedPages::Outcome RenderedPages::Lead(
    ICache& cache, std::string_view key, const ICache::Entry& data, Clock::time_point now,
    const std::shared_ptr<const Flight>& flight, std::promise<Outcome>& promise,
    const std::function<platform::Result<Rendered>()>& render) {
  try {
    auto made = render();
    Outcome outcome = made ? Outcome(Keep(cache, key, data, std::move(made->body),
                                          std::move(made->contentType), now))
                           : platform::Fail(made.error());
    promise.set_value(outcome);
    Land(key, flight);
    return outcome;
  } catch (...) {
    // Waiters blocked in get() receive the same exception that the leader rethrows.
    promise.set_exception(std::current_exception());
    Land(key, flight);
    throw;
  }
}

void RenderedPages::Land(std::string_view key, const std::shared_ptr<const Flight>& flight) {
  std::lock_guard lock(flightsMutex_);
  auto it = flights_.find(key);
  // A newer flight may have replaced this one under the same key, so only the leader's own entry
  // is erased.
  if (it != flights_.end() && it->second == flight) flights_.erase(it);
}

std::shared_ptr<const RenderedPages::Render> RenderedPages::Kept(const ICache& cache,
                                                                 std::string_view key,
                                                                 const ICache::Entry& data) {
  return std::dynamic_pointer_cast<const Render>(cache.FindMade(key, data));
}

RenderedPages::Page RenderedPages::Find(const ICache& cache, std::string_view key,
                                        const ICache::Entry& data, Clock::time_point now) {
  const auto render = Kept(cache, key, data);
  // A render made at 10.0 s is still served at 10.9 s but not at 11.0 s.
  if (!render || now - render->renderedAt >= kFreshFor) return nullptr;
  return render->page;
}

RenderedPages::Page RenderedPages::Keep(ICache& cache, std::string_view key,
                                        const ICache::Entry& data, std::string body,
                                        std::string contentType, Clock::time_point now) {
  // Kept ignores age, so even a render too old for Find can lend its representation when the bytes
  // match; only the time is then renewed.
  const auto previous = Kept(cache, key, data);
  Page page = previous ? previous->page : nullptr;
  if (!page || page->Bytes() != body || page->ContentType() != contentType) {
    page = platform::http::Representation::Of(std::move(body), std::move(contentType),
                                              platform::compress::Effort::kFast);
  }
  cache.KeepMade(key, data, std::make_shared<const Render>(page, now));
  return page;
}

}  // namespace blog::handler
