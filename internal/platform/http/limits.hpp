#pragma once

#include <cstddef>
#include <cstdint>

namespace platform::http {

// What one request may send. A larger head is answered 431, a larger body 413.
inline constexpr std::size_t kHeadLimit = 4096;
inline constexpr std::uint64_t kBodyLimit = 4'194'304;

}  // namespace platform::http
