#pragma once

#include <chrono>
#include <cstddef>
#include <functional>
#include <string>
#include <string_view>

#include "internal/platform/highlight/block_cache.hpp"

namespace platform::highlight {

// What one pass over a page's HTML may spend on highlighting. Some inputs take the
// highlighter time that grows with the square of a line's length, so a block is highlighted
// only while it is small, and only while the pass is within its budget.
struct Bounds {
  using Clock = std::chrono::steady_clock;
  // The most bytes of block content (as the HTML holds it) that are highlighted.
  std::size_t maxBlockBytes = std::size_t{32} << 10;
  // Once this much time has passed since the pass began, no further block is highlighted.
  Clock::duration budget = std::chrono::milliseconds(500);
  std::function<Clock::time_point()> now = Clock::now;
};

// The HTML with the content of every <pre><code class="language-NAME"> block highlighted.
// A block whose language is unknown, or whose content holds markup or an "&" that the entity
// decoder does not read as a reference, is left exactly as it is, and so is a block larger than
// `bounds.maxBlockBytes`. Once the budget is spent, the blocks that follow are left as they are
// too, unless `cache` already holds their highlighting. What is highlighted is kept in `cache`.
std::string CodeBlocks(std::string_view html, const Bounds& bounds, BlockCache& cache);

// The same within the default bounds, with one cache shared by the whole process.
std::string CodeBlocks(std::string_view html);

}  // namespace platform::highlight
