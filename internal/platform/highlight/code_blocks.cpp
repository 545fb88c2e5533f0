#include "internal/platform/highlight/code_blocks.hpp"

#include <charconv>
#include <optional>

#include "internal/platform/highlight/highlight.hpp"
#include "internal/platform/text/utf8.hpp"

namespace platform::highlight {

namespace {

constexpr std::string_view kOpen = "<pre><code class=\"language-";
constexpr std::string_view kClose = "</code>";

bool IsLanguageChar(char ch) {
  return (ch >= 'a' && ch <= 'z') || (ch >= 'A' && ch <= 'Z') || (ch >= '0' && ch <= '9') ||
         ch == '+' || ch == '-' || ch == '_' || ch == '#' || ch == '.';
}

// The text of escaped block content: the five entities an escaper writes and numeric
// references. Markup, or any other entity, gives none.
std::optional<std::string> Unescape(std::string_view html) {
  std::string text;
  text.reserve(html.size());
  for (std::size_t i = 0; i < html.size();) {
    const char ch = html[i];
    if (ch == '<') return std::nullopt;
    if (ch != '&') {
      text += ch;
      ++i;
      continue;
    }
    const std::size_t semi = html.find(';', i);
    if (semi == std::string_view::npos || semi - i > 10) return std::nullopt;
    const std::string_view name = html.substr(i + 1, semi - i - 1);
    if (name == "amp") {
      text += '&';
    } else if (name == "lt") {
      text += '<';
    } else if (name == "gt") {
      text += '>';
    } else if (name == "quot") {
      text += '"';
    } else if (name == "apos") {
      text += '\'';
    } else if (name.size() > 1 && name[0] == '#') {
      const bool hex = name[1] == 'x' || name[1] == 'X';
      const std::string_view digits = name.substr(hex ? 2 : 1);
      std::uint32_t cp = 0;
      auto [end, ec] =
          std::from_chars(digits.data(), digits.data() + digits.size(), cp, hex ? 16 : 10);
      if (digits.empty() || ec != std::errc() || end != digits.data() + digits.size() || cp == 0 ||
          cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) {
        return std::nullopt;
      }
      text += platform::text::EncodeUtf8(cp);
    } else {
      return std::nullopt;
    }
    i = semi + 1;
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
    budgetSpent = budgetSpent || bounds.now() - start >= bounds.budget;
    if (budgetSpent) return std::nullopt;
    std::optional<std::string> code = Unescape(content);
    std::optional<std::string> spans = code ? Code(language, *code) : std::nullopt;
    if (spans) cache.Keep(language, content, *spans);
    return spans;
  };

  std::string out;
  std::size_t copied = 0;
  for (std::size_t at = html.find(kOpen); at != std::string_view::npos; at = html.find(kOpen, at)) {
    std::size_t nameEnd = at + kOpen.size();
    while (nameEnd < html.size() && IsLanguageChar(html[nameEnd])) ++nameEnd;
    const std::string_view language = html.substr(at + kOpen.size(), nameEnd - at - kOpen.size());
    if (nameEnd + 1 >= html.size() || html.substr(nameEnd, 2) != "\">") {
      at = nameEnd;
      continue;
    }
    const std::size_t contentStart = nameEnd + 2;
    const std::size_t contentEnd = html.find(kClose, contentStart);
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
  if (copied == 0) return std::string(html);
  out.append(html.substr(copied));
  return out;
}

std::string CodeBlocks(std::string_view html) {
  static BlockCache cache;
  return CodeBlocks(html, Bounds{}, cache);
}

}  // namespace platform::highlight
