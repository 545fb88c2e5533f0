/*
 * Converts between a posted format name and Format, and yields an article's HTML: text written as
 * HTML is copied unchanged, Markdown goes through the platform's renderer.
 */
#include "internal/helpers/article_text/article_text.hpp"

#include "internal/platform/markdown/markdown.hpp"

namespace blog::article_text {

Format ParseFormat(std::string_view posted) {
  return posted == "markdown" ? Format::Markdown : Format::HTML;
}

std::string_view FormatName(Format format) {
  return format == Format::Markdown ? "markdown" : "html";
}

platform::Result<std::string> StoredHTML(std::string_view written, Format format) {
  if (format == Format::HTML) return std::string(written);
  return platform::markdown::ToHTML(written);
}

}  // namespace blog::article_text
