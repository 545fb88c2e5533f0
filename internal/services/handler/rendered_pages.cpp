#include "internal/services/handler/rendered_pages.hpp"

#include <exception>

namespace blog::handler {

RenderedPages::Outcome RenderedPages::Get(
    std::string_view key, const std::shared_ptr<const platform::Value>& data, Clock::time_point now,
    const std::function<platform::Result<Rendered>()>& render) {
  if (Page page = Find(key, data, now)) return page;
  std::promise<Outcome> promise;
  std::shared_ptr<const Flight> flight;
  {
    std::unique_lock lock(flightsMutex_);
    auto it = flights_.find(key);
    if (it != flights_.end() && it->second->data.lock() == data) {
      std::shared_future<Outcome> outcome = it->second->outcome;
      lock.unlock();
      return outcome.get();
    }
    // A render may have landed since the look above.
    if (Page page = Find(key, data, now)) return page;
    flight = std::make_shared<const Flight>(Flight{data, promise.get_future().share()});
    // A render of older page data (from before a flush) is left to finish alone.
    flights_.insert_or_assign(std::string(key), flight);
  }
  return Lead(key, data, now, flight, promise, render);
}

RenderedPages::Outcome RenderedPages::Lead(
    std::string_view key, const std::shared_ptr<const platform::Value>& data, Clock::time_point now,
    const std::shared_ptr<const Flight>& flight, std::promise<Outcome>& promise,
    const std::function<platform::Result<Rendered>()>& render) {
  try {
    auto made = render();
    Outcome outcome =
        made ? Outcome(Keep(key, data, std::move(made->body), std::move(made->contentType), now))
             : platform::Fail(made.error());
    promise.set_value(outcome);
    Land(key, flight);
    return outcome;
  } catch (...) {
    promise.set_exception(std::current_exception());
    Land(key, flight);
    throw;
  }
}

void RenderedPages::Land(std::string_view key, const std::shared_ptr<const Flight>& flight) {
  std::lock_guard lock(flightsMutex_);
  auto it = flights_.find(key);
  if (it != flights_.end() && it->second == flight) flights_.erase(it);
}

RenderedPages::Page RenderedPages::Find(std::string_view key,
                                        const std::shared_ptr<const platform::Value>& data,
                                        Clock::time_point now) const {
  Render render;
  {
    std::shared_lock lock(mutex_);
    auto it = renders_.find(key);
    if (it == renders_.end()) return nullptr;
    render = it->second;
  }
  if (render.data.lock() != data || now - render.renderedAt >= kFreshFor) return nullptr;
  return render.page;
}

RenderedPages::Page RenderedPages::Previous(std::string_view key) const {
  std::shared_lock lock(mutex_);
  auto it = renders_.find(key);
  return it == renders_.end() ? nullptr : it->second.page;
}

RenderedPages::Page RenderedPages::Keep(std::string_view key,
                                        const std::shared_ptr<const platform::Value>& data,
                                        std::string body, std::string contentType,
                                        Clock::time_point now) {
  Page page = Previous(key);
  if (!page || page->Bytes() != body || page->ContentType() != contentType) {
    page = platform::http::Representation::Of(std::move(body), std::move(contentType),
                                              platform::compress::Effort::kFast);
  }
  Render render{data, page, now};
  const std::size_t bytes = 2 * page->Bytes().size();
  std::unordered_map<std::string, Render, KeyHash, std::equal_to<>> dropped;
  {
    std::unique_lock lock(mutex_);
    auto it = renders_.find(key);
    if (it != renders_.end()) {
      bytes_ -= 2 * it->second.page->Bytes().size();
      bytes_ += bytes;
      it->second = std::move(render);
      return page;
    }
    // Keys come from request paths; at a bound start afresh rather than grow. A render is
    // fresh for a second only, so what this drops costs one render of each busy page.
    if (renders_.size() >= kMaxPages || bytes_ + bytes > kMaxBytes) {
      dropped.swap(renders_);
      bytes_ = 0;
    }
    renders_.emplace(std::string(key), std::move(render));
    bytes_ += bytes;
  }
  return page;
}

}  // namespace blog::handler
