#pragma once

#include <string>
#include <string_view>

#include "internal/platform/error/error.hpp"

namespace platform::markdown {

// Renders CommonMark with tables, strikethrough, task lists, autolinks and footnotes into
// HTML. Raw HTML in the source passes through unchanged: the author is trusted. A fenced code
// block naming its language becomes <pre><code class="language-NAME">. Footnote references
// `[^name]` become numbered links to notes listed at the end, in the order first referenced,
// each with a link back; a reference without a definition stays as written, and of two
// definitions of one name the first counts.
platform::Result<std::string> ToHTML(std::string_view source);

}  // namespace platform::markdown
