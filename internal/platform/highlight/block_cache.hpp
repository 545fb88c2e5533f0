#pragma once

#include <cstddef>
#include <iterator>
#include <list>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>

namespace platform::highlight {

// Highlighted blocks by their language and the bytes of their content, so that a block is
// highlighted once however many pages show it and however often they are built. Bounded in
// bytes (keys, highlighted text and bookkeeping), the least recently used going first; a block
// larger than the whole bound is not kept. Safe to share between threads.
class BlockCache {
 public:
  static constexpr std::size_t kDefaultMaxBytes = std::size_t{8} << 20;
  // The list and index nodes and the strings' own parts of one block.
  static constexpr std::size_t kEntryOverhead = 160;

  explicit BlockCache(std::size_t maxBytes = kDefaultMaxBytes) : maxBytes_(maxBytes) {}

  std::optional<std::string> Find(std::string_view language, std::string_view content);
  void Keep(std::string_view language, std::string_view content, std::string highlighted);
  std::size_t Bytes() const;

 private:
  struct Block {
    std::string key;
    std::string highlighted;
  };

  static std::string KeyOf(std::string_view language, std::string_view content);
  static std::size_t BytesOf(const Block& block);

  const std::size_t maxBytes_;
  mutable std::mutex mutex_;
  std::list<Block> recent_;  // the most recently used first
  std::unordered_map<std::string_view, std::list<Block>::iterator> index_;
  std::size_t bytes_ = 0;
};

}  // namespace platform::highlight
