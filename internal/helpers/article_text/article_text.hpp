#pragma once

#include <string>
#include <string_view>

#include "internal/platform/error/error.hpp"

namespace blog::article_text {

// How the author wrote an article's text: HTML, stored as written, or Markdown, rendered into
// the HTML that every page reads while the source is kept beside it for editing.
enum class Format { HTML, Markdown };

// The posted "format" value: "markdown" is Markdown, anything else (its absence included) HTML.
Format ParseFormat(std::string_view posted);
std::string_view FormatName(Format format);

// The HTML that the article's "text" holds for what the author wrote.
platform::Result<std::string> StoredHTML(std::string_view written, Format format);

}  // namespace blog::article_text
