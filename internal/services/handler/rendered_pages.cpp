#include "internal/services/handler/rendered_pages.hpp"

#include <mutex>

namespace blog::handler {

std::shared_ptr<const std::string> RenderedPages::Find(
    std::string_view key, const std::shared_ptr<const platform::Value>& data,
    Clock::time_point now) const {
  Page page;
  {
    std::shared_lock lock(mutex_);
    auto it = pages_.find(key);
    if (it == pages_.end()) return nullptr;
    page = it->second;
  }
  if (page.data.lock() != data || now - page.renderedAt >= kFreshFor) return nullptr;
  return page.body;
}

void RenderedPages::Keep(std::string_view key, const std::shared_ptr<const platform::Value>& data,
                         std::string body, Clock::time_point now) {
  Page page{data, std::make_shared<const std::string>(std::move(body)), now};
  std::unordered_map<std::string, Page, KeyHash, std::equal_to<>> dropped;
  {
    std::unique_lock lock(mutex_);
    auto it = pages_.find(key);
    if (it != pages_.end()) {
      it->second = std::move(page);
      return;
    }
    // Keys come from request paths; at the bound start afresh rather than grow.
    if (pages_.size() >= kMaxPages) dropped.swap(pages_);
    pages_.emplace(std::string(key), std::move(page));
  }
}

}  // namespace blog::handler
