#pragma once

#include <cstddef>

#include "internal/platform/value/value.hpp"

namespace platform {

// The memory a value holds, as the heap sees it: the value itself, the storage of every text
// longer than fits inside a string, and the nodes of its lists, maps and records, each block
// counted as HeapBlockBytes says. Parts shared with other values are counted in each of them,
// so the figure never falls short.
std::size_t ApproximateBytes(const Value& value);

// Blocks smaller than this are carved from slabs shared with other blocks of their size; larger
// ones get pages of their own.
inline constexpr std::size_t kSlabbedBelow = 16 * 1024;

// The resident memory that a heap block of `requested` bytes costs. The heap rounds a request
// up to its size class: 16-byte steps up to 128 bytes, then four classes to each doubling (a
// text of 40,000 bytes takes 40,960, one of 41,000 takes 49,152); that is how the allocator
// the server links rounds, and glibc's malloc rounds less. When cached pages are evicted in
// use order, the slabs that their small blocks shared stay partly filled (about three quarters
// in a flood of cache misses), so a block below kSlabbedBelow counts a third more than its
// class. A larger block counts one page more: the allocator starts it at a random offset
// within an extra page, so that large blocks do not all share cache sets.
std::size_t HeapBlockBytes(std::size_t requested);

}  // namespace platform
