#pragma once

#include <cstddef>

#include "internal/platform/value/value.hpp"

namespace platform {

// The memory a value holds, as the heap sees it: the value itself, the storage of every text
// longer than fits inside a string, and the nodes of its lists, maps and records. Parts shared
// with other values are counted in each of them, so the figure never falls short.
std::size_t ApproximateBytes(const Value& value);

}  // namespace platform
