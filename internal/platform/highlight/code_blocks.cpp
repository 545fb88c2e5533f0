/*
 * Walks a page's HTML once, putting highlighted spans in place of the content of language-tagged
 * code blocks. Content is looked up in the cache in its escaped form; on a miss it is unescaped,
 * highlighted by Code and kept. A block that fails at some step is not copied at once but goes out
 * verbatim with the next stretch of untouched HTML.
 */
#include "internal/platform/highlight/code_blocks.hpp"

#include <optional>

#include "internal/platform/highlight/highlight.hpp"
#include "internal/platform/html/entities.hpp"

namespace platform::highlight {

namespace {

constexpr std::string_view kOpen = "<pre><code class=\"language-";
constexpr std::string_view kClose = "</code>";

bool IsLanguageChar(char ch) {
  return (ch >= 'a' && ch <= 'z') || (ch >= 'A' && ch <= 'Z') || (ch >= '0' && ch <= '9') ||
         ch == '+' || ch == '-' || ch == '_' || ch == '#' || ch == '.';
}

// The text of escaped block content. Markup, an "&" that starts no reference, or a reference
// the decoder does not know gives none.
std::optional<std::string> Unescape(std::string_view content) {
  std::string text;
  text.reserve(content.size());
  for (std::size_t i = 0; i < content.size();) {
    const char ch = content[i];
    if (ch == '<') return std::nullopt;
    if (ch != '&') {
      text += ch;
      ++i;
      continue;
    }
    const html::DecodedReference ref = html::DecodeReference(content.substr(i));
    // A zero length must stop the loop, because i would not advance.
    if (ref.length == 0) return std::nullopt;
    text += ref.text;
    i += ref.length;
  }
  return text;
}

}  // namespace

std::string CodeBlocks(std::string_view html, const Bounds& bounds, BlockCache& cache) {
  const Bounds::Clock::time_point start = bounds.now();
  bool budgetSpent = false;
  // The highlighted content of a block, from the cache or made within the bounds.
  auto highlighted = [&](std::string_view language,
                         std::string_view content) -> std::optional<std::string> {
    if (content.size() > bounds.maxBlockBytes) return std::nullopt;
    if (std::optional<std::string> kept = cache.Find(language, content)) return kept;
    // Once set, the flag stays set and the clock is not read again. The test comes before the
    // work: with a 500 ms budget, a block reached at 499 ms is still highlighted to its end.
    budgetSpent = budgetSpent || bounds.now() - start >= bounds.budget;
    if (budgetSpent) return std::nullopt;
    std::optional<std::string> code = Unescape(content);
    std::optional<std::string> spans = code ? Code(language, *code) : std::nullopt;
    if (spans) cache.Keep(language, content, *spans);
    return spans;
  };

  std::string out;
  // The HTML before this offset is already represented in out; the rest is still to be appended.
  std::size_t copied = 0;
  for (std::size_t at = html.find(kOpen); at != std::string_view::npos; at = html.find(kOpen, at)) {
    std::size_t nameEnd = at + kOpen.size();
    while (nameEnd < html.size() && IsLanguageChar(html[nameEnd])) ++nameEnd;
    const std::string_view language = html.substr(at + kOpen.size(), nameEnd - at - kOpen.size());
    // The name must be followed directly by the quote and bracket that end the tag, so a second
    // class or another attribute rules the block out.
    if (nameEnd + 1 >= html.size() || html.substr(nameEnd, 2) != "\">") {
      at = nameEnd;
      continue;
    }
    const std::size_t contentStart = nameEnd + 2;
    const std::size_t contentEnd = html.find(kClose, contentStart);
    // Without a closing tag after this point, no later block can be complete either.
    if (contentEnd == std::string_view::npos) break;

    std::optional<std::string> spans =
        highlighted(language, html.substr(contentStart, contentEnd - contentStart));
    if (spans) {
      if (out.empty()) out.reserve(html.size() * 2);
      out.append(html.substr(copied, contentStart - copied));
      out += *spans;
      copied = contentEnd;
    }
    at = contentEnd + kClose.size();
  }
  // A replaced block sets copied past its opening tag, so zero means nothing was replaced.
  if (copied == 0) return std::string(html);
  out.append(html.substr(copied));
  return out;
}

std::string CodeBlocks(std::string_view html) {
  static BlockCache cache;
  return CodeBlocks(html, Bounds{}, cache);
}

}  // namespace platform::highlight
