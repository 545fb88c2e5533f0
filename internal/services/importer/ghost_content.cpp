/*
 * Renders the two editor formats of a Ghost post as HTML appended to one string. LexicalHTML walks
 * a tree: AppendLexical and AppendLexicalChildren call each other, and a node wraps what its
 * children gave. MobiledocHTML goes through a flat list of sections, in which a card section
 * points by index into a separate cards array. Plain text is escaped on the way, while html cards
 * and captions go in as they are. Sections and cards of the wrong shape are passed over without an
 * error.
 */
#include "internal/services/importer/ghost_content.hpp"

#include "internal/platform/html/escape.hpp"
#include "internal/platform/markdown/markdown.hpp"

namespace blog::importer {

namespace {

using nlohmann::json;

std::string Escaped(std::string_view text) {
  std::string out;
  platform::html::AppendEscaped(out, text);
  return out;
}

std::string StringAt(const json& node, const char* key) {
  const auto it = node.find(key);
  return it != node.end() && it->is_string() ? it->get<std::string>() : std::string();
}

// The tag of a heading or list, kept only when it is one of those it may be.
std::string TagOf(const std::string& tag, std::initializer_list<std::string_view> allowed,
                  std::string_view fallback) {
  // The tag is later put between angle brackets unescaped, so only listed names get through: "h7"
  // as a heading becomes "h2".
  for (std::string_view a : allowed) {
    if (tag == a) return tag;
  }
  return std::string(fallback);
}

void AppendLexical(const json& node, std::string& out);

void AppendLexicalChildren(const json& node, std::string& out) {
  const auto children = node.find("children");
  if (children == node.end() || !children->is_array()) return;
  for (const json& child : *children) AppendLexical(child, out);
}

void AppendLexical(const json& node, std::string& out) {
  if (!node.is_object()) return;
  const std::string type = StringAt(node, "type");
  // Children are rendered before the node's type is looked at, so the text in inner is already
  // escaped and must not be escaped again.
  const std::string inner = [&] {
    std::string s;
    AppendLexicalChildren(node, s);
    return s;
  }();
  if (type == "text" || type == "extended-text") {
    // The formats are bits that add up: 3 is bold and italic and gives strong around em, 17 gives
    // strong around code; bits not tested here are ignored. The read has to stay in this branch,
    // as value() throws when the field holds a string.
    const int format = node.value("format", 0);
    std::string text = Escaped(StringAt(node, "text"));
    if (format & 16) text = "<code>" + text + "</code>";
    if (format & 2) text = "<em>" + text + "</em>";
    if (format & 1) text = "<strong>" + text + "</strong>";
    out += text;
  } else if (type == "linebreak") {
    out += "<br>";
  } else if (type == "paragraph") {
    out += "<p>" + inner + "</p>\n";
  } else if (type == "heading" || type == "extended-heading") {
    const std::string tag =
        TagOf(StringAt(node, "tag"), {"h1", "h2", "h3", "h4", "h5", "h6"}, "h2");
    out += "<" + tag + ">" + inner + "</" + tag + ">\n";
  } else if (type == "quote" || type == "extended-quote") {
    out += "<blockquote>" + inner + "</blockquote>\n";
  } else if (type == "list") {
    const std::string tag = StringAt(node, "listType") == "number" ? "ol" : "ul";
    out += "<" + tag + ">" + inner + "</" + tag + ">\n";
  } else if (type == "listitem") {
    out += "<li>" + inner + "</li>";
  } else if (type == "link") {
    out += "<a href=\"" + Escaped(StringAt(node, "url")) + "\">" + inner + "</a>";
  } else if (type == "codeblock" || type == "code") {
    const std::string language = StringAt(node, "language");
    // The code is either in the node's own field or in its children; a code field that is present
    // but empty still wins.
    const std::string code = node.contains("code") ? Escaped(StringAt(node, "code")) : inner;
    out += language.empty() ? "<pre><code>"
                            : "<pre><code class=\"language-" + Escaped(language) + "\">";
    out += code + "</code></pre>\n";
  } else if (type == "image") {
    out += "<figure><img src=\"" + Escaped(StringAt(node, "src")) + "\" alt=\"" +
           Escaped(StringAt(node, "alt")) + "\">";
    if (const std::string caption = StringAt(node, "caption"); !caption.empty())
      out += "<figcaption>" + caption + "</figcaption>";
    out += "</figure>\n";
  } else if (type == "horizontalrule") {
    out += "<hr>\n";
  } else if (type == "html") {
    out += StringAt(node, "html") + "\n";
  } else if (type == "markdown") {
    // A failed conversion drops this piece and lets the rest of the post go on.
    out += platform::markdown::ToHTML(StringAt(node, "markdown")).value_or("");
  } else {
    // The root itself lands here, as does an unknown type: its wrapper is lost, its text kept.
    out += inner;
  }
}

// The text of a Mobiledoc section's markers, formats left out.
std::string MarkersText(const json& markers) {
  std::string out;
  if (!markers.is_array()) return out;
  for (const json& marker : markers) {
    // A marker is [type, opened formats, closed count, text] and type 0 is text: [0, [], 0, "Hi"]
    // gives Hi, while one of another type is left out.
    if (marker.is_array() && marker.size() >= 4 && marker[0] == 0 && marker[3].is_string())
      out += Escaped(marker[3].get<std::string>());
  }
  return out;
}

void AppendCard(const json& card, std::string& out) {
  // A card is a pair of name and payload. One with an unknown name adds nothing, as there are no
  // children to fall back on.
  if (!card.is_array() || card.size() < 2 || !card[0].is_string() || !card[1].is_object()) return;
  const std::string name = card[0].get<std::string>();
  const json& payload = card[1];
  if (name == "markdown" || name == "card-markdown") {
    out += platform::markdown::ToHTML(StringAt(payload, "markdown")).value_or("");
  } else if (name == "html") {
    out += StringAt(payload, "html") + "\n";
  } else if (name == "image") {
    out += "<figure><img src=\"" + Escaped(StringAt(payload, "src")) + "\" alt=\"" +
           Escaped(StringAt(payload, "alt")) + "\">";
    if (const std::string caption = StringAt(payload, "caption"); !caption.empty())
      out += "<figcaption>" + caption + "</figcaption>";
    out += "</figure>\n";
  } else if (name == "code") {
    const std::string language = StringAt(payload, "language");
    out += language.empty() ? "<pre><code>"
                            : "<pre><code class=\"language-" + Escaped(language) + "\">";
    out += Escaped(StringAt(payload, "code")) + "</code></pre>\n";
  } else if (name == "hr") {
    out += "<hr>\n";
  }
}

}  // namespace

std::string LexicalHTML(const json& document) {
  std::string out;
  if (document.is_object() && document.contains("root")) AppendLexical(document["root"], out);
  return out;
}

std::string MobiledocHTML(const json& document) {
  std::string out;
  if (!document.is_object()) return out;
  const json cards = document.value("cards", json::array());
  const json sections = document.value("sections", json::array());
  for (const json& section : sections) {
    if (!section.is_array() || section.empty() || !section[0].is_number_integer()) continue;
    // Markup is 1, a list 3 and a card 10; a section of another kind is left out.
    const int kind = section[0].get<int>();
    if (kind == 1 && section.size() >= 3 && section[1].is_string()) {
      const std::string tag = TagOf(section[1].get<std::string>(),
                                    {"p", "h1", "h2", "h3", "h4", "h5", "h6", "blockquote"}, "p");
      out += "<" + tag + ">" + MarkersText(section[2]) + "</" + tag + ">\n";
    } else if (kind == 3 && section.size() >= 3 && section[1].is_string() &&
               section[2].is_array()) {
      const std::string tag = section[1] == "ol" ? "ol" : "ul";
      out += "<" + tag + ">";
      for (const json& item : section[2]) out += "<li>" + MarkersText(item) + "</li>";
      out += "</" + tag + ">\n";
    } else if (kind == 10 && section.size() >= 2 && section[1].is_number_unsigned() &&
               section[1].get<std::size_t>() < cards.size()) {
      // The index was checked above: -1 is parsed as a signed number and fails the type test, and
      // 3 with three cards fails the size test.
      AppendCard(cards[section[1].get<std::size_t>()], out);
    }
  }
  return out;
}

}  // namespace blog::importer
