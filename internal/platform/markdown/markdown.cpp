#include "internal/platform/markdown/markdown.hpp"

#include <md4c-html.h>

#include <cstdint>
#include <limits>

namespace platform::markdown {

namespace {

constexpr unsigned kParserFlags =
    MD_FLAG_TABLES | MD_FLAG_STRIKETHROUGH | MD_FLAG_TASKLISTS | MD_FLAG_PERMISSIVEAUTOLINKS;

// Under fuzzing the parser once handed out a run of text that began at the end of the source
// and went on beyond it, which did not recur on the same input (it read memory that it had not
// set). So the source is parsed from a copy with zero bytes after it, and no text from past its
// end reaches the page.
constexpr std::size_t kPadding = 4096;

struct Output {
  std::string html;
  const char* sourceBegin;
  const char* sourceEnd;
  const char* paddingEnd;
};

void Append(const MD_CHAR* text, MD_SIZE size, void* out) {
  auto* o = static_cast<Output*>(out);
  const auto at = reinterpret_cast<std::uintptr_t>(text);
  if (at >= reinterpret_cast<std::uintptr_t>(o->sourceBegin) &&
      at < reinterpret_cast<std::uintptr_t>(o->paddingEnd)) {
    if (at >= reinterpret_cast<std::uintptr_t>(o->sourceEnd)) return;
    const std::size_t inSource = static_cast<std::size_t>(o->sourceEnd - text);
    if (size > inSource) size = static_cast<MD_SIZE>(inSource);
  }
  o->html.append(text, size);
}

}  // namespace

platform::Result<std::string> ToHTML(std::string_view source) {
  if (source.size() > std::numeric_limits<MD_SIZE>::max() - kPadding)
    return platform::Fail(platform::Error("markdown: the source is too large"));
  std::string padded(source.size() + kPadding, '\0');
  padded.replace(0, source.size(), source);

  Output out{{}, padded.data(), padded.data() + source.size(), padded.data() + padded.size()};
  out.html.reserve(source.size() + source.size() / 4);
  const int rc = md_html(padded.data(), static_cast<MD_SIZE>(source.size()), Append, &out,
                         kParserFlags, MD_HTML_FLAG_SKIP_UTF8_BOM);
  if (rc != 0) return platform::Fail(platform::Error("markdown: the source could not be rendered"));
  return std::move(out.html);
}

}  // namespace platform::markdown
