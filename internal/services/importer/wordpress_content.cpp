/*
 * Converts stored WordPress post text into HTML by a chain of string passes. Block comments are
 * dropped first; then <pre> elements and the known shortcodes move into a list of finished blocks,
 * each leaving its index between two kMark bytes. The remaining text is split into paragraphs, and
 * the blocks go back in at their marks. The passes depend on this order, and the marks are
 * unambiguous because any kMark in the input is erased at the start.
 */
#include "internal/services/importer/wordpress_content.hpp"

#include <algorithm>
#include <array>
#include <optional>
#include <vector>

namespace blog::importer {

namespace {

// Stands for a finished block in the text that paragraphs are made of; control characters
// cannot occur in XML text, so no content holds it.
constexpr char kMark = '\x01';

// Goes from one "<!--" to the next: a closed wp: comment is cut out, anything else is copied.
// "<!-- wp:paragraph --><p>Hi</p><!-- /wp:paragraph -->" becomes "<p>Hi</p>", while "<!--more-->"
// stays.
std::string WithoutBlockComments(std::string_view text) {
  std::string out;
  for (;;) {
    const std::size_t open = text.find("<!--");
    if (open == std::string_view::npos) break;
    std::string_view after = text.substr(open + 4);
    const std::size_t lead = after.find_first_not_of(" \t\n");
    // With nothing but blanks after "<!--", lead is npos; min then empties the view instead of
    // running past its end.
    after.remove_prefix(std::min(lead, after.size()));
    const bool block = after.starts_with("wp:") || after.starts_with("/wp:");
    const std::size_t close = text.find("-->", open + 4);
    if (!block || close == std::string_view::npos) {
      // Copies just past "<!--", so the next search cannot find the same one again.
      out.append(text.substr(0, open + 4));
      text.remove_prefix(open + 4);
      continue;
    }
    out.append(text.substr(0, open));
    text.remove_prefix(close + 3);
  }
  out.append(text);
  return out;
}

// Reads name="value", name='value' or name=value, the last up to a blank. The name must start the
// text or follow a blank, and "=" must come right after it, so "lang" matches neither "data-lang"
// nor "language". An unclosed quote gives nullopt.
std::optional<std::string> Attribute(std::string_view attributes, std::string_view name) {
  for (std::size_t at = attributes.find(name); at != std::string_view::npos;
       at = attributes.find(name, at + 1)) {
    if (at > 0 && attributes[at - 1] != ' ') continue;
    std::size_t value = at + name.size();
    if (value >= attributes.size() || attributes[value] != '=') continue;
    ++value;
    if (value < attributes.size() && (attributes[value] == '"' || attributes[value] == '\'')) {
      const char quote = attributes[value];
      const std::size_t end = attributes.find(quote, value + 1);
      if (end == std::string_view::npos) return std::nullopt;
      return std::string(attributes.substr(value + 1, end - value - 1));
    }
    const std::size_t end = std::min(attributes.find(' ', value), attributes.size());
    return std::string(attributes.substr(value, end - value));
  }
  return std::nullopt;
}

// Whether the text at `at` ("&lt;", "&#60;") is a character reference.
bool IsReference(std::string_view text, std::size_t at) {
  const std::size_t semi = text.find(';', at);
  // The name may have 1 to 7 characters: "&#60;" has "#60", while in "a & b;" the would-be name "
  // b" fails on its blank.
  if (semi == std::string_view::npos || semi == at + 1 || semi - at > 8) return false;
  const std::string_view name = text.substr(at + 1, semi - at - 1);
  return std::ranges::all_of(
      name, [](char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '#'; });
}

// Code as WordPress keeps it between shortcode tags, escaped for HTML; a character reference
// already written stays one.
std::string EscapedCode(std::string_view code) {
  std::string out;
  for (std::size_t i = 0; i < code.size(); ++i) {
    const char c = code[i];
    if (c == '<') {
      out += "&lt;";
    } else if (c == '>') {
      out += "&gt;";
    } else if (c == '&') {
      // Keeps "&lt;" from turning into "&amp;lt;", while "a<b && c" still becomes "a&lt;b
      // &amp;&amp; c".
      out += IsReference(code, i) ? "&" : "&amp;";
    } else {
      out += c;
    }
  }
  return out;
}

// Reduces a language name to characters that cannot end the quoted class attribute it is put in:
// "C++" gives "c++" and "Objective C" gives "objectivec". When nothing is left the caller writes
// no class.
std::string LanguageClass(std::string_view language) {
  std::string safe;
  for (char c : language) {
    const auto u = static_cast<unsigned char>(c);
    if (std::isalnum(u) || c == '+' || c == '-' || c == '#')
      safe += static_cast<char>(std::tolower(u));
  }
  return safe;
}

// One opening tag; its offsets count from the start of the text given to OpeningAt.
struct Shortcode {
  std::string name;
  std::string attributes;
  std::size_t begin = 0;      // of "["
  std::size_t bodyBegin = 0;  // after "]"
};

// The shortcode tag that opens at text[at] ("[name" and a blank, "]" or "/"), if one does.
std::optional<Shortcode> OpeningAt(std::string_view text, std::size_t at) {
  std::size_t end = at + 1;
  while (end < text.size() && (std::isalnum(static_cast<unsigned char>(text[end])) ||
                               text[end] == '_' || text[end] == '-'))
    ++end;
  // The first test guards the read of text[at + 1] when "[" ends the text. A letter must come
  // first, so "[1]" and "[/code]" open nothing.
  if (end == at + 1 || !std::isalpha(static_cast<unsigned char>(text[at + 1])) ||
      end >= text.size())
    return std::nullopt;
  if (text[end] != ' ' && text[end] != ']' && text[end] != '/') return std::nullopt;
  const std::size_t close = text.find(']', end);
  if (close == std::string_view::npos) return std::nullopt;
  // A Markdown link "[text](…)" is no shortcode.
  if (close + 1 < text.size() && text[close + 1] == '(') return std::nullopt;
  return Shortcode{.name = std::string(text.substr(at + 1, end - at - 1)),
                   .attributes = std::string(text.substr(end, close - end)),
                   .begin = at,
                   .bodyBegin = close + 1};
}

// The index is written before push_back, while the size is still the place this block will take;
// pushing first would make each mark point one too far.
void SetAside(std::string& out, std::string html, std::vector<std::string>& blocks) {
  out += '\n';
  out += kMark;
  out += std::to_string(blocks.size());
  out += kMark;
  out += '\n';
  blocks.push_back(std::move(html));
}

// <pre> elements as they are: their blank lines are no paragraphs.
std::string WithPreformattedSetAside(std::string_view text, std::vector<std::string>& blocks) {
  std::string out;
  for (;;) {
    const std::size_t open = text.find("<pre");
    // When open is npos this search fails as well; an unclosed <pre> stays in the text.
    const std::size_t close = text.find("</pre>", open);
    if (open == std::string_view::npos || close == std::string_view::npos) break;
    out.append(text.substr(0, open));
    SetAside(out, std::string(text.substr(open, close + 6 - open)), blocks);
    text.remove_prefix(close + 6);
  }
  out.append(text);
  return out;
}

constexpr std::array<std::string_view, 3> kCodeShortcodes = {"code", "sourcecode", "source"};

// The shortcodes made into HTML, each replaced by a mark and kept aside in `blocks`.
std::string WithBlocksSetAside(std::string_view text, std::vector<std::string>& blocks,
                               std::set<std::string>& unknown) {
  std::string out;
  std::size_t at = 0;
  while (at < text.size()) {
    const std::size_t open = text.find('[', at);
    if (open == std::string_view::npos) break;
    auto code = OpeningAt(text, open);
    if (!code) {
      // Copies through the "[" and resumes after it, so a stray bracket is kept and the scan still
      // moves on.
      out.append(text.substr(at, open + 1 - at));
      at = open + 1;
      continue;
    }
    const bool isCode = std::ranges::find(kCodeShortcodes, code->name) != kCodeShortcodes.end();
    const std::string closing = "[/" + code->name + "]";
    const std::size_t end = text.find(closing, code->bodyBegin);
    // An unknown tag, or a known one that is never closed, is copied as written and its name
    // noted. Scanning resumes right after the tag, so a [code] block inside [quote]…[/quote] is
    // still converted.
    if ((!isCode && code->name != "caption") || end == std::string_view::npos) {
      unknown.insert(code->name);
      out.append(text.substr(at, code->bodyBegin - at));
      at = code->bodyBegin;
      continue;
    }
    // The body runs to the first closing tag and is not scanned for shortcodes, so brackets inside
    // code stay as typed.
    std::string_view body = text.substr(code->bodyBegin, end - code->bodyBegin);
    std::string html;
    if (isCode) {
      auto language = Attribute(code->attributes, "lang");
      if (!language) language = Attribute(code->attributes, "language");
      // The line break right after the tag, if kept, would show as an empty first line of the
      // code.
      if (body.starts_with('\n')) body.remove_prefix(1);
      if (body.starts_with("\r\n")) body.remove_prefix(2);
      const std::string cls = language ? LanguageClass(*language) : "";
      html = cls.empty() ? "<pre><code>" : "<pre><code class=\"language-" + cls + "\">";
      html += EscapedCode(body) + "</code></pre>";
    } else {
      // The caption's text follows its image (or the link around it).
      std::size_t split = body.rfind("/>");
      // In <a href="x"><img src="a.jpg" /></a> A cat, the "</a>" comes after the "/>", so the
      // figure keeps the whole link and the caption is "A cat".
      if (const std::size_t link = body.rfind("</a>");
          link != std::string_view::npos && (split == std::string_view::npos || link > split))
        split = link + 4;
      else if (split != std::string_view::npos)
        split += 2;
      else
        split = body.rfind('>') == std::string_view::npos ? 0 : body.rfind('>') + 1;
      std::string_view caption = body.substr(split);
      // A blank caption gives npos; min then leaves it empty, and no <figcaption> is written.
      const std::size_t lead = caption.find_first_not_of(" \n\r\t");
      caption.remove_prefix(std::min(lead, caption.size()));
      html = "<figure>" + std::string(body.substr(0, split));
      if (!caption.empty()) html += "<figcaption>" + std::string(caption) + "</figcaption>";
      html += "</figure>";
    }
    out.append(text.substr(at, open - at));
    SetAside(out, std::move(html), blocks);
    at = end + closing.size();
  }
  if (at < text.size()) out.append(text.substr(at));
  return out;
}

constexpr std::array<std::string_view, 27> kBlockTags = {
    "<p",      "<div",  "<h1",     "<h2",      "<h3",      "<h4",         "<h5",
    "<h6",     "<ul",   "<ol",     "<li",      "<pre",     "<blockquote", "<figure",
    "<table",  "<hr",   "<dl",     "<section", "<article", "<aside",      "<header",
    "<footer", "<form", "<iframe", "<!--",     "<address", "<details"};

// Tells whether a chunk must go without a <p> around it, because it begins with a mark or a
// block-level tag. The character after the tag's name decides: "<p" fits "<p>" and "<p class" but
// not "<picture>".
bool StartsWithBlock(std::string_view chunk) {
  if (!chunk.empty() && chunk.front() == kMark) return true;
  for (std::string_view tag : kBlockTags) {
    if (chunk.starts_with(tag) && (chunk.size() == tag.size() ||
                                   !std::isalnum(static_cast<unsigned char>(chunk[tag.size()]))))
      return true;
  }
  return false;
}

std::string_view Trimmed(std::string_view s) {
  const std::size_t first = s.find_first_not_of(" \t\r\n");
  // Blank text gives an empty view, which Paragraphs skips.
  if (first == std::string_view::npos) return {};
  return s.substr(first, s.find_last_not_of(" \t\r\n") - first + 1);
}

// Splits at double newlines and wraps each chunk that is no block: "a\nb\n\n\nc" gives "<p>a<br
// />\nb</p>\n<p>c</p>", the third newline being trimmed off before "c".
std::string Paragraphs(std::string_view text) {
  std::string out;
  std::size_t at = 0;
  while (at < text.size()) {
    std::size_t cut = text.find("\n\n", at);
    if (cut == std::string_view::npos) cut = text.size();
    const std::string_view chunk = Trimmed(text.substr(at, cut - at));
    // After the last chunk this lies beyond text.size(), which ends the loop.
    at = cut + 2;
    if (chunk.empty()) continue;
    if (!out.empty()) out += '\n';
    if (StartsWithBlock(chunk)) {
      // Copied whole, so single newlines inside a block do not become <br />.
      out.append(chunk);
      continue;
    }
    out += "<p>";
    for (char c : chunk) {
      if (c == '\n')
        out += "<br />\n";
      else
        out += c;
    }
    out += "</p>";
  }
  return out;
}

std::string WithBlocksBack(std::string_view text, const std::vector<std::string>& blocks) {
  std::string out;
  std::size_t at = 0;
  for (;;) {
    const std::size_t open = text.find(kMark, at);
    if (open == std::string_view::npos) break;
    // Only SetAside writes marks, and in pairs, so a closing one is there and the digits between
    // them are an index into blocks.
    const std::size_t close = text.find(kMark, open + 1);
    out.append(text.substr(at, open - at));
    out += blocks.at(std::stoul(std::string(text.substr(open + 1, close - open - 1))));
    at = close + 1;
  }
  out.append(text.substr(at));
  return out;
}

}  // namespace

ConvertedContent ConvertWordPressContent(std::string_view content) {
  std::string text(content);
  // With "\r\n\r\n" left in, Paragraphs would not see the "\n\n" that it splits at.
  std::erase(text, '\r');
  std::erase(text, kMark);
  text = WithoutBlockComments(text);
  ConvertedContent converted;
  std::vector<std::string> blocks;
  // Goes before the shortcodes, so brackets inside <pre> are not taken for tags.
  text = WithPreformattedSetAside(text, blocks);
  text = WithBlocksSetAside(text, blocks, converted.unknownShortcodes);
  // The blocks return only after the paragraphs are made, so blank lines in code do not split it.
  converted.html = WithBlocksBack(Paragraphs(text), blocks);
  return converted;
}

}  // namespace blog::importer
