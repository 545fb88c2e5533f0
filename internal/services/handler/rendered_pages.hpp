#pragma once

#include <chrono>
#include <memory>
#include <shared_mutex>
#include <string>
#include <string_view>
#include <unordered_map>

#include "internal/platform/value/value.hpp"

namespace blog::handler {

// The rendered bytes of cached pages. A cached page renders to the same bytes on every request
// but for the clock ("now" in the footer), so a render is reused for up to a second: a busy
// page renders about once a second instead of once per request. A render belongs to the very
// page-data object it came from, so once a flush has replaced that object it is never reused.
class RenderedPages {
 public:
  using Clock = std::chrono::steady_clock;
  static constexpr Clock::duration kFreshFor = std::chrono::seconds(1);
  static constexpr std::size_t kMaxPages = 10'000;

  // The body rendered from `data` under `key` less than kFreshFor ago, or nullptr.
  std::shared_ptr<const std::string> Find(std::string_view key,
                                          const std::shared_ptr<const platform::Value>& data,
                                          Clock::time_point now) const;

  void Keep(std::string_view key, const std::shared_ptr<const platform::Value>& data,
            std::string body, Clock::time_point now);

 private:
  struct Page {
    std::weak_ptr<const platform::Value> data;
    std::shared_ptr<const std::string> body;
    Clock::time_point renderedAt;
  };
  struct KeyHash {
    using is_transparent = void;
    std::size_t operator()(std::string_view key) const {
      return std::hash<std::string_view>{}(key);
    }
  };

  mutable std::shared_mutex mutex_;
  std::unordered_map<std::string, Page, KeyHash, std::equal_to<>> pages_;
};

}  // namespace blog::handler
