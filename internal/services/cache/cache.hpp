#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>

#include "internal/interfaces/cache.hpp"

namespace blog::cache {

// The most entries held at once. Keys come from request paths, so without a bound every slug
// variant would stay in memory.
inline constexpr std::size_t kMaxEntries = 10'000;
// The most bytes held at once, counted per entry as the key plus ApproximateBytes of its page
// data plus kEntryOverhead, plus what Made::Bytes says of what was made from it (its render).
inline constexpr std::size_t kMaxBytes = std::size_t{64} << 20;
// The index node, the order node and the bookkeeping of one entry.
inline constexpr std::size_t kEntryOverhead = 160;
// The most bytes one entry may take, counted as above: a sixteenth of the budget, so that a
// few huge pages (an article of many kilobytes of highlighted code under each letter-case
// spelling of its address) cannot push every other page out. Larger page data is served but
// not kept; a render that would take its entry past this is not kept either.
inline constexpr std::size_t kMaxEntryBytes = kMaxBytes / 16;

struct Options {
  // Concurrent misses of one key wait for a single build and share its outcome.
  bool singleFlight = false;
  // Parts that many pages share are kept beside the pages (CACHE_SHARED_PARTS).
  bool sharedParts = false;
  std::size_t maxEntries = kMaxEntries;
  std::size_t maxBytes = kMaxBytes;
  std::size_t maxEntryBytes = kMaxEntryBytes;
};

// What the cache tells an operator.
struct Statistics {
  std::uint64_t hits = 0;
  std::uint64_t misses = 0;
  std::size_t entries = 0;
  std::size_t bytes = 0;      // everything counted against the budget
  std::size_t madeBytes = 0;  // the part of `bytes` made from page data (rendered pages)
};

// Implemented by the cache that Init() makes.
class StatisticsSource {
 public:
  virtual ~StatisticsSource() = default;
  virtual Statistics Stats() const = 0;
};

// An empty cache of the public pages, safe to share between request threads. At either bound
// a new entry first drops the least recently used ones (approximated the way a clock hand
// does: an entry read since the hand last passed it gets another round).
std::shared_ptr<ICache> Init(Options options = {});

}  // namespace blog::cache
