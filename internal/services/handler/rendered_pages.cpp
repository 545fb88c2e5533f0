#include "internal/services/handler/rendered_pages.hpp"

#include <mutex>

namespace blog::handler {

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
