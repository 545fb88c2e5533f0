#pragma once

#include <string>
#include <string_view>

#include "internal/platform/error/error.hpp"

namespace platform::markdown {

// Renders CommonMark with tables, strikethrough, task lists and autolinks into HTML. Raw HTML
// in the source passes through unchanged: the author is trusted. A fenced code block naming
// its language becomes <pre><code class="language-NAME">.
platform::Result<std::string> ToHTML(std::string_view source);

}  // namespace platform::markdown
