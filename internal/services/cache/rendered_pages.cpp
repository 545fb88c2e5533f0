/*
 * Serves a page from its kept render or makes a new one, with two guards against repeated work:
 * the renewing flag hands latecomers the older render, and flights_ joins requests that have none
 * to fall back on. A finished render is handed to the store, which may decline to keep it.
 */
#include "internal/services/cache/rendered_pages.hpp"

namespace blog::cache {

RenderedPages::Outcome RenderedPages::Get(
    Store& store, std::string_view key, const Store::Entry& data, Clock::time_point now,
    const std::function<platform::Result<Rendered>()>& render) {
  const auto kept = Kept(store, key, data);
  if (kept && now - kept->renderedAt < kFreshFor) return kept->page;
  // The exchange lets one request through. With a render from 10.0 s, a request at 10.9 s has
  // returned above; the first at 11.0 s finds false and goes on to render, and those that come
  // meanwhile find true and take the old page.
  if (kept && kept->renewing.exchange(true, std::memory_order_acq_rel)) return kept->page;
  // However the render below ends, a request after it may renew the page again.
  struct Renewal {
    const Render* render;
    ~Renewal() {
      if (render) render->renewing.store(false, std::memory_order_release);
    }
  } renewal{kept.get()};
  const auto meet = [&data](const std::weak_ptr<const platform::Value>& running) {
    // A render of older page data (from before a flush) is left to finish alone.
    return running.lock() == data ? platform::sync::Meet::kJoin : platform::sync::Meet::kTakeOver;
  };
  return flights_.Share(key, data, meet, [&]() -> Outcome {
    // A render may have landed since the look above.
    if (Page page = Find(store, key, data, now)) return page;
    auto made = render();
    if (!made) return platform::Fail(made.error());
    // now was taken before the render, so one begun at 5.0 s that takes 0.3 s is fresh only until
    // 6.0 s.
    return Keep(store, key, data, std::move(made->body), std::move(made->contentType), now);
  });
}

std::shared_ptr<const RenderedPages::Render> RenderedPages::Kept(const Store& store,
                                                                 std::string_view key,
                                                                 const Store::Entry& data) {
  // Null when the entry is gone, holds other page data or has no render yet.
  return std::dynamic_pointer_cast<const Render>(store.FindMade(key, data));
}

RenderedPages::Page RenderedPages::Find(const Store& store, std::string_view key,
                                        const Store::Entry& data, Clock::time_point now) {
  const auto render = Kept(store, key, data);
  if (!render || now - render->renderedAt >= kFreshFor) return nullptr;
  return render->page;
}

RenderedPages::Page RenderedPages::Keep(Store& store, std::string_view key,
                                        const Store::Entry& data, std::string body,
                                        std::string contentType, Clock::time_point now) {
  const auto previous = Kept(store, key, data);
  Page page = previous ? previous->page : nullptr;
  if (!page || page->Bytes() != body || page->ContentType() != contentType) {
    page = platform::http::Representation::Of(std::move(body), std::move(contentType),
                                              platform::compress::Effort::kFast);
  }
  // A new Render even around a reused page, since it carries the new time and an unset renewing
  // flag.
  store.KeepMade(key, data, std::make_shared<const Render>(page, now));
  return page;
}

}  // namespace blog::cache
