#include "internal/platform/markdown/markdown.hpp"

#include <md4c-html.h>

namespace platform::markdown {

namespace {

constexpr unsigned kParserFlags =
    MD_FLAG_TABLES | MD_FLAG_STRIKETHROUGH | MD_FLAG_TASKLISTS | MD_FLAG_PERMISSIVEAUTOLINKS;

void Append(const MD_CHAR* text, MD_SIZE size, void* out) {
  static_cast<std::string*>(out)->append(text, size);
}

}  // namespace

platform::Result<std::string> ToHTML(std::string_view source) {
  std::string html;
  html.reserve(source.size() + source.size() / 4);
  const int rc = md_html(source.data(), static_cast<MD_SIZE>(source.size()), Append, &html,
                         kParserFlags, MD_HTML_FLAG_SKIP_UTF8_BOM);
  if (rc != 0) return platform::Fail(platform::Error("markdown: the source could not be rendered"));
  return html;
}

}  // namespace platform::markdown
