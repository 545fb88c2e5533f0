#pragma once

#include <string_view>

namespace platform::log {

// Writes "YYYY/MM/DD HH:MM:SS text\n" (local time) to standard error in a single write, so
// lines from concurrent callers never interleave.
void Print(std::string_view text);

// Prints the line and ends the process with status 1 at once: no destructors, exit handlers
// or stream flushes run.
[[noreturn]] void Fatal(std::string_view text);

}  // namespace platform::log
