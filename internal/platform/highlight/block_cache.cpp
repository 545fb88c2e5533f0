/*
 * Keeps highlighted text in a recency-ordered list that owns the blocks, with a hash index of
 * iterators into it. Find moves a hit to the front; Keep evicts from the back until the new block
 * fits. The index keys are views of strings inside the list nodes, and splicing a node within the
 * list moves no string, so views and iterators stay valid.
 */
#include "internal/platform/highlight/block_cache.hpp"

#include <utility>

namespace platform::highlight {

// A language name holds no line feed, so the key is unambiguous.
std::string BlockCache::KeyOf(std::string_view language, std::string_view content) {
  std::string key;
  key.reserve(language.size() + 1 + content.size());
  key.append(language).append(1, '\n').append(content);
  return key;
}

std::size_t BlockCache::BytesOf(const Block& block) {
  return block.key.size() + block.highlighted.size() + kEntryOverhead;
}

std::optional<std::string> BlockCache::Find(std::string_view language, std::string_view content) {
  const std::string key = KeyOf(language, content);
  std::lock_guard lock(mutex_);
  const auto it = index_.find(key);
  if (it == index_.end()) return std::nullopt;
  recent_.splice(recent_.begin(), recent_, it->second);
  return it->second->highlighted;
}

void BlockCache::Keep(std::string_view language, std::string_view content,
                      std::string highlighted) {
  Block block{KeyOf(language, content), std::move(highlighted)};
  const std::size_t bytes = BytesOf(block);
  if (bytes > maxBytes_) return;
  std::list<Block> dropped;  // freed after the lock is released
  std::lock_guard lock(mutex_);
  // Another thread may have kept the same block since this caller's miss; the first copy stays.
  if (index_.contains(block.key)) return;
  while (!recent_.empty() && bytes_ + bytes > maxBytes_) {
    index_.erase(recent_.back().key);
    bytes_ -= BytesOf(recent_.back());
    dropped.splice(dropped.end(), recent_, std::prev(recent_.end()));
  }
  recent_.push_front(std::move(block));
  // The view must come from the stored node, since block has been moved from.
  index_.emplace(recent_.front().key, recent_.begin());
  bytes_ += bytes;
}

std::size_t BlockCache::Bytes() const {
  std::lock_guard lock(mutex_);
  return bytes_;
}

}  // namespace platform::highlight
