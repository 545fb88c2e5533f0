#pragma once

#include <chrono>
#include <functional>
#include <future>
#include <memory>
#include <mutex>
#include <shared_mutex>
#include <string>
#include <string_view>
#include <unordered_map>

#include "internal/platform/http/representation.hpp"
#include "internal/platform/value/value.hpp"

namespace blog::handler {

// The rendered bytes of cached pages, with their entity tag and compressed forms. A cached
// page renders to the same bytes on every request but for the clock ("now" in the footer), so
// a render is reused for up to a second: a busy page renders about once a second instead of
// once per request. A render belongs to the very page-data object it came from, so once a
// flush has replaced that object it is never reused. A render that comes out byte for byte
// like the one before it keeps that one's representation, so its compressed forms are made
// again only when the bytes change. Renders of the same page data that overlap share one
// run, so a large page is not rendered by every request that comes while it renders.
class RenderedPages {
 public:
  using Clock = std::chrono::steady_clock;
  using Page = std::shared_ptr<const platform::http::Representation>;
  static constexpr Clock::duration kFreshFor = std::chrono::seconds(1);
  static constexpr std::size_t kMaxPages = 10'000;
  // Each render counts twice its bytes, leaving room for its compressed forms (smaller each).
  static constexpr std::size_t kMaxBytes = std::size_t{64} << 20;

  // What a render made: the body and its Content-Type.
  struct Rendered {
    std::string body;
    std::string contentType;
  };
  using Outcome = platform::Result<Page>;

  // The page rendered from `data` under `key` less than kFreshFor before `now`; otherwise the
  // one `render` makes, kept as rendered at `now`. A request that comes while another renders
  // the same page data waits for that render and gets its outcome, a failure as well as a
  // page.
  Outcome Get(std::string_view key, const std::shared_ptr<const platform::Value>& data,
              Clock::time_point now, const std::function<platform::Result<Rendered>()>& render);

  // The page rendered from `data` under `key` less than kFreshFor ago, or nullptr.
  Page Find(std::string_view key, const std::shared_ptr<const platform::Value>& data,
            Clock::time_point now) const;

  // Keeps a render of `data` and returns it.
  Page Keep(std::string_view key, const std::shared_ptr<const platform::Value>& data,
            std::string body, std::string contentType, Clock::time_point now);

 private:
  struct Render {
    std::weak_ptr<const platform::Value> data;
    Page page;
    Clock::time_point renderedAt;
  };
  struct KeyHash {
    using is_transparent = void;
    std::size_t operator()(std::string_view key) const {
      return std::hash<std::string_view>{}(key);
    }
  };

  struct Flight {
    std::weak_ptr<const platform::Value> data;
    std::shared_future<Outcome> outcome;
  };

  Page Previous(std::string_view key) const;
  Outcome Lead(std::string_view key, const std::shared_ptr<const platform::Value>& data,
               Clock::time_point now, const std::shared_ptr<const Flight>& flight,
               std::promise<Outcome>& promise,
               const std::function<platform::Result<Rendered>()>& render);
  void Land(std::string_view key, const std::shared_ptr<const Flight>& flight);

  std::mutex flightsMutex_;
  std::unordered_map<std::string, std::shared_ptr<const Flight>, KeyHash, std::equal_to<>> flights_;
  mutable std::shared_mutex mutex_;
  std::unordered_map<std::string, Render, KeyHash, std::equal_to<>> renders_;
  std::size_t bytes_ = 0;  // as counted for kMaxBytes
};

}  // namespace blog::handler
