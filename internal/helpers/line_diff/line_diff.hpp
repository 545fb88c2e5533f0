#pragma once

#include <cstddef>
#include <string_view>
#include <vector>

namespace blog::line_diff {

enum class Change { Same, Removed, Added, Skipped };

// One line of a diff, or (Skipped) a run of `skipped` unchanged lines left out.
struct Line {
  Change change;
  std::string_view text;  // into the texts compared
  std::size_t skipped = 0;
};

// The most lines whose longest common subsequence is worked out line by line (the product of
// the changed lines' counts); past it the changed part shows as removed, then added.
inline constexpr std::size_t kMaxCompared = 4'000'000;
// Unchanged lines shown around each change.
inline constexpr std::size_t kContext = 3;

// How `before` becomes `after`, line by line (lines end at "\n"): a shortest edit, unchanged
// lines beyond kContext of a change folded into Skipped.
std::vector<Line> Diff(std::string_view before, std::string_view after);

}  // namespace blog::line_diff
