#include "internal/platform/words/plain_text.hpp"

#include "internal/platform/html/entities.hpp"
#include "internal/platform/text/ascii.hpp"

namespace platform::words {

namespace {

bool StartsTag(std::string_view rest) {
  if (rest.size() < 2) return false;
  const char c = rest[1];
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '/' || c == '!' || c == '?';
}

// The length of the tag at the start of rest, up to and including its ">"; quoted attribute
// values may hold ">". An unclosed tag runs to the end.
std::size_t TagLength(std::string_view rest) {
  if (rest.starts_with("<!--")) {
    const auto end = rest.find("-->", 4);
    return end == std::string_view::npos ? rest.size() : end + 3;
  }
  char quote = 0;
  for (std::size_t i = 1; i < rest.size(); ++i) {
    const char c = rest[i];
    if (quote) {
      if (c == quote) quote = 0;
    } else if (c == '"' || c == '\'') {
      quote = c;
    } else if (c == '>') {
      return i + 1;
    }
  }
  return rest.size();
}

// "script" or "style" when the tag opens one of those elements, whose text is not shown.
std::string_view RawTextElement(std::string_view tag) {
  for (std::string_view name : {std::string_view("script"), std::string_view("style")}) {
    if (tag.size() > name.size() + 1 && text::EqualsIgnoreCase(tag.substr(1, name.size()), name)) {
      const char after = tag[name.size() + 1];
      if (after == '>' || after == ' ' || after == '\t' || after == '\n' || after == '\r' ||
          after == '/')
        return name;
    }
  }
  return {};
}

// Where the closing tag of a raw-text element begins, or the end of the text.
std::size_t RawTextEnd(std::string_view html, std::size_t from, std::string_view name) {
  const std::string closing = "</" + std::string(name);
  for (std::size_t i = html.find('<', from); i != std::string_view::npos;
       i = html.find('<', i + 1)) {
    if (text::EqualsIgnoreCase(html.substr(i, closing.size()), closing)) return i;
  }
  return html.size();
}

}  // namespace

std::string PlainText(std::string_view html) {
  std::string out;
  out.reserve(html.size());
  std::size_t i = 0;
  while (i < html.size()) {
    const char c = html[i];
    if (c == '<' && StartsTag(html.substr(i))) {
      const std::size_t length = TagLength(html.substr(i));
      const std::string_view raw = RawTextElement(html.substr(i, length));
      i += length;
      if (!raw.empty()) i = RawTextEnd(html, i, raw);
      out += ' ';
    } else if (c == '&') {
      const html::DecodedReference ref = html::DecodeReference(html.substr(i));
      if (ref.length == 0) {
        out += c;
        ++i;
      } else {
        out += ref.text;
        i += ref.length;
      }
    } else {
      out += c;
      ++i;
    }
  }
  return out;
}

}  // namespace platform::words
