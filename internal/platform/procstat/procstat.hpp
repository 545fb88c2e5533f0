#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace platform::procstat {

// The fields of a /proc/<pid>/stat line at their numbers in proc(5): [1] the process id,
// [2] the command name without its parentheses, [3] the state, [14] and [15] the user and
// system CPU time in clock ticks, and so on; [0] is empty. The command name may hold blanks and
// parentheses, so it runs from the first "(" to the last ")". No fields at all when the line
// has no command name.
std::vector<std::string> Parse(std::string_view line);

// Parse of this process's own /proc/self/stat; no fields when it cannot be read.
std::vector<std::string> ReadSelf();

}  // namespace platform::procstat
