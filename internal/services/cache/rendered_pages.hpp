#pragma once

#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "internal/platform/http/representation.hpp"
#include "internal/platform/sync/single_flight.hpp"
#include "internal/platform/value/value.hpp"
#include "internal/services/cache/store.hpp"

namespace blog::cache {

// The rendered bytes of cached pages, with their entity tag and compressed forms. A cached
// page renders to the same bytes on every request but for the clock ("now" in the footer), so
// a render is reused for up to a second: a busy page renders about once a second instead of
// once per request. A render is kept in the store's entry of the very page-data object it came
// from, counted in the store's bytes, and goes when that entry goes; a render of page data
// that is no longer stored is not kept. A render that comes out byte for byte like the one
// before it keeps that one's representation, so its compressed forms are made again only when
// the bytes change. Renders of the same page data that overlap share one run, so a large page
// is not rendered by every request that comes while it renders; and while a render older than a
// second is being made anew, the requests that come meanwhile take that older render rather
// than wait for the new one (only the clock can tell them apart).
class RenderedPages {
 public:
  using Clock = std::chrono::steady_clock;
  using Page = std::shared_ptr<const platform::http::Representation>;
  static constexpr Clock::duration kFreshFor = std::chrono::seconds(1);
  // Counted for a kept render beside its forms' bytes: the render and representation objects,
  // the blocks that hold the forms, the entity tags and the media type.
  static constexpr std::size_t kRenderOverhead = 768;

  // What a render made: the body and its Content-Type.
  struct Rendered {
    std::string body;
    std::string contentType;
  };
  using Outcome = platform::Result<Page>;

  // The page rendered from `data` under `key` less than kFreshFor before `now`; otherwise the
  // one `render` makes, kept as rendered at `now`. A request that comes while another renders
  // the same page data gets the render before it, when one is kept; else it waits for that
  // render and gets its outcome, a failure as well as a page.
  Outcome Get(Store& store, std::string_view key, const Store::Entry& data, Clock::time_point now,
              const std::function<platform::Result<Rendered>()>& render);

  // The page rendered from `data` under `key` less than kFreshFor before `now`, or nullptr.
  static Page Find(const Store& store, std::string_view key, const Store::Entry& data,
                   Clock::time_point now);

  // Makes the representation of a render of `data`, keeps it in the store's entry of `data`
  // (when `data` is still the page data stored under `key`) and returns it.
  static Page Keep(Store& store, std::string_view key, const Store::Entry& data, std::string body,
                   std::string contentType, Clock::time_point now);

 private:
  struct Render final : Made {
    Render(Page page, Clock::time_point renderedAt)
        : page(std::move(page)), renderedAt(renderedAt) {}
    std::size_t Bytes() const override { return kRenderOverhead + page->FormBytes(); }

    const Page page;
    const Clock::time_point renderedAt;
    // Set while a request renders the same page data anew.
    mutable std::atomic<bool> renewing{false};
  };

  static std::shared_ptr<const Render> Kept(const Store& store, std::string_view key,
                                            const Store::Entry& data);

  // Each render belongs to the page-data object it renders.
  platform::sync::SingleFlight<std::weak_ptr<const platform::Value>, Outcome> flights_;
};

}  // namespace blog::cache
