#pragma once

#include <cstddef>

#include "internal/platform/value/value.hpp"

namespace platform {

// The memory a value holds, as the heap sees it: the value itself, the storage of every text
// longer than fits inside a string, and the nodes of its lists, maps and records, each block
// rounded up as HeapBlockBytes says. Parts shared with other values are counted in each of
// them, so the figure never falls short.
std::size_t ApproximateBytes(const Value& value);

// The bytes the heap gives to a request of `requested` bytes: 16-byte steps up to 128 bytes,
// then four size classes to each doubling (a text of 40,000 bytes takes 40,960, one of 41,000 takes
// 49,152). That is how the allocator the server links rounds; glibc's malloc rounds less, so the
// figure errs high there.
std::size_t HeapBlockBytes(std::size_t requested);

}  // namespace platform
