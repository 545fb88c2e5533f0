#pragma once

#include <functional>
#include <string_view>

#include "internal/platform/error/error.hpp"

namespace blog::env {

// The longest line, in bytes before its line feed, that ReadLines() accepts.
inline constexpr std::size_t kMaxLineBytes = 65535;

// Calls on_line with each line of the file, without its line feed and without one carriage
// return right before it (or at the very end of the file); the last line needs no line feed.
// Errors read "open PATH: reason" and "read PATH: reason", the reason in lower case as the
// system gives it; a line longer than kMaxLineBytes stops the reading with
// "read PATH: line too long". The file is closed on every path.
platform::Error ReadLines(std::string_view path,
                          const std::function<void(std::string_view)>& on_line);

}  // namespace blog::env
