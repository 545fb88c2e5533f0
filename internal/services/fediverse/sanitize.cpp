/*
 * Rebuilds HTML from a parsed fragment, writing out only listed elements, and extracts plain text
 * from HTML. SanitizeReply walks the nodes by index in document order and keeps a stack of the
 * tags it has opened, each with the index at which its subtree ends. Closing tags are therefore
 * generated from the tree, not copied from the source.
 */
#include "internal/services/fediverse/sanitize.hpp"

#include <algorithm>
#include <array>
#include <vector>

#include "internal/platform/html/escape.hpp"
#include "internal/platform/html/fragment.hpp"
#include "internal/platform/text/ascii.hpp"

namespace blog::fediverse {

namespace {

namespace html = platform::html;

constexpr std::array<std::string_view, 11> kKept = {
    "p", "br", "a", "strong", "em", "code", "pre", "blockquote", "ul", "ol", "li"};
// Elements whose content is not text a reader sees.
constexpr std::array<std::string_view, 11> kDroppedWhole = {
    "script", "style", "template", "noscript", "iframe", "object",
    "embed",  "svg",   "math",     "textarea", "select"};

bool In(auto& list, std::string_view name) { return std::ranges::find(list, name) != list.end(); }

// The href to keep: an absolute http or https address, or nothing.
std::string_view SafeHref(const html::Node& node) {
  const html::Attribute* href = node.Find("href");
  if (href == nullptr) return {};
  // The blanks are trimmed before the scheme is compared, and the trimmed value is what gets
  // written.
  const std::string_view value = platform::text::TrimBlanks(href->value);
  if (platform::text::StartsWithIgnoreCase(value, "https://") ||
      platform::text::StartsWithIgnoreCase(value, "http://")) {
    return value;
  }
  return {};
}

}  // namespace

std::string SanitizeReply(std::string_view source) {
  const html::Fragment fragment = html::Fragment::Parse(source);
  std::string out;
  struct Open {
    std::string_view tag;
    std::size_t end;
  };
  // Innermost last. The tags are views into the fragment, which outlives the stack.
  std::vector<Open> open;
  // In "<p>a</p><p>b</p>" the first p is node 0 and ends at 2, so reaching node 2 closes it before
  // the second p is opened.
  auto closeUpTo = [&](std::size_t index) {
    while (!open.empty() && open.back().end <= index) {
      out += "</" + std::string(open.back().tag) + ">";
      open.pop_back();
    }
  };
  for (std::size_t i = 0; i < fragment.Size(); ++i) {
    closeUpTo(i);
    const html::Node& node = fragment[i];
    switch (node.kind) {
      case html::NodeKind::kText:
      case html::NodeKind::kWhitespace:
        html::AppendEscaped(out, node.text);
        break;
      case html::NodeKind::kComment:
      case html::NodeKind::kCData:
        break;
      case html::NodeKind::kElement: {
        if (In(kDroppedWhole, node.tag)) {
          // The loop's own increment then lands on node.end, the first node after the subtree.
          i = node.end - 1;  // its descendants go with it
          break;
        }
        // Leaving the switch without a push drops only the tag; the children are still visited in
        // turn.
        if (!In(kKept, node.tag)) break;
        if (node.tag == "br") {
          out += "<br>";
          break;
        }
        if (node.tag == "a") {
          const std::string_view href = SafeHref(node);
          // Nothing is pushed for a link without a usable address, so no stray closing tag follows
          // its text.
          if (href.empty()) break;
          out += "<a href=\"";
          html::AppendEscaped(out, href);
          out += "\" rel=\"nofollow noopener ugc\">";
        } else {
          out += "<" + node.tag + ">";
        }
        open.push_back({.tag = node.tag, .end = node.end});
        break;
      }
    }
  }
  // Closes whatever is still open, innermost first.
  closeUpTo(fragment.Size() + 1);
  return out;
}

std::string TextOfReply(std::string_view html) {
  const platform::html::Fragment fragment = platform::html::Fragment::Parse(html);
  std::string text;
  for (std::size_t top : fragment.Children(platform::html::Node::kNoParent)) {
    // Keeps neighbouring blocks apart: "<p>a</p><p>b</p>" gives "a b" rather than "ab".
    if (!text.empty() && fragment[top].kind == platform::html::NodeKind::kElement) text += ' ';
    text += fragment.TextOf(top);
  }
  return text;
}

}  // namespace blog::fediverse
