/*
 * Gives the h2, h3 and h4 headings of an HTML text ids and anchor links, and builds a table of
 * contents from them. LinkHeadings parses the source, first collects the ids of the other
 * elements, then visits the headings in order, settling an id for each and recording the edits in
 * a splice. The edits are applied to the source together at the end, so the positions found by the
 * parser stay right throughout.
 */
#include "internal/helpers/headings/headings.hpp"

#include <map>
#include <set>
#include <vector>

#include "internal/helpers/translit/translit.hpp"
#include "internal/platform/html/escape.hpp"
#include "internal/platform/html/fragment.hpp"

namespace blog::headings {

namespace {

namespace html = platform::html;

constexpr std::string_view kEmptyID = "razdel";

// Zero means that the node takes no part; h1, h5 and h6 are among those.
int LevelOf(const html::Node& node) {
  if (node.kind != html::NodeKind::kElement) return 0;
  if (node.tag == "h2") return 2;
  if (node.tag == "h3") return 3;
  if (node.tag == "h4") return 4;
  return 0;
}

struct Heading {
  int level;
  std::string id;
  std::string text;
};

// The heading's text with its runs of blanks made one space, and no blanks at either end.
std::string CollapsedText(std::string_view text) {
  std::string out;
  bool blank = false;
  for (char c : text) {
    if (c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f') {
      // A blank is only remembered here and written before the next visible character, which drops
      // blanks at both ends.
      blank = !out.empty();
      continue;
    }
    if (blank) out += ' ';
    blank = false;
    out += c;
  }
  return out;
}

// The ids taken so far, and for each base the next number to try after it, so that many
// repeats of one heading cost one look-up each.
struct TakenIDs {
  std::set<std::string> ids;
  std::map<std::string, std::size_t> next;

  std::string Unique(const std::string& base) {
    if (ids.insert(base).second) return base;
    // n refers to the number kept in the map, so the search resumes where it stopped. The first
    // "intro" keeps its name, the second becomes "intro-2", and the third finds 2 taken and gets
    // "intro-3".
    for (std::size_t& n = next.try_emplace(base, 2).first->second;; ++n) {
      std::string candidate = base + "-" + std::to_string(n);
      if (ids.insert(candidate).second) return candidate;
    }
  }
};

std::string Escaped(std::string_view text) {
  std::string out;
  html::AppendEscaped(out, text);
  return out;
}

// Nested ordered lists: a deeper heading opens a list inside the entry before it, a shallower
// one closes lists down to its level.
std::string TableOfContents(const std::vector<Heading>& headings) {
  std::string out =
      "<nav class=\"toc\" aria-label=\"Содержание\">\n<p class=\"toc__title\">Содержание</p>\n";
  // Holds the level of each open list, outermost first. Each entry's li stays open until the next
  // heading shows whether a list nests inside it. For h2, h3, h2 the third heading closes the h3
  // entry, its list and the first h2 entry, then starts a sibling.
  std::vector<int> open;
  for (const Heading& h : headings) {
    if (open.empty() || h.level > open.back()) {
      out += "<ol>";
      open.push_back(h.level);
    } else {
      out += "</li>";
      // The outermost list stays open even for a shallower heading, so a text that starts with h3
      // and goes on to h2 still gives one list.
      while (open.size() > 1 && h.level < open.back()) {
        out += "</ol></li>";
        open.pop_back();
      }
    }
    out += "<li><a href=\"#" + Escaped(h.id) + "\">" + Escaped(h.text) + "</a>";
  }
  for (std::size_t i = 0; i < open.size(); ++i) out += "</li></ol>";
  out += "\n</nav>";
  return out;
}

}  // namespace

// Runs of other characters become one dash between words, never at the start or end: Latin "Go
// 1.2: News" gives "go-1-2-news".
std::string HeadingID(std::string_view text) {
  const std::string latin = translit::ToLatin(text);
  std::string id;
  bool dash = false;
  for (char c : latin) {
    if (id.size() >= kMaxIDLength) break;
    const bool letter = (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9');
    const bool upper = c >= 'A' && c <= 'Z';
    if (!letter && !upper) {
      dash = !id.empty();
      continue;
    }
    // A dash is added only if the next character fits after it, so the length limit cannot leave a
    // dash at the end.
    if (dash && id.size() + 1 < kMaxIDLength) id += '-';
    dash = false;
    id += upper ? static_cast<char>(c - 'A' + 'a') : c;
  }
  return id.empty() ? std::string(kEmptyID) : id;
}

Linked LinkHeadings(std::string_view source) {
  const html::Fragment fragment = html::Fragment::Parse(source);
  TakenIDs taken;
  for (std::size_t i = 0; i < fragment.Size(); ++i) {
    if (LevelOf(fragment[i]) != 0) continue;
    if (const html::Attribute* id = fragment[i].Find("id")) taken.ids.insert(id->value);
  }

  std::vector<Heading> headings;
  html::Splice splice;
  for (std::size_t i = 0; i < fragment.Size(); ++i) {
    const html::Node& node = fragment[i];
    const int level = LevelOf(node);
    // A node without a place in the source offers nothing to edit.
    if (level == 0 || node.source.Empty()) continue;
    const std::string text = CollapsedText(fragment.TextOf(i));
    const html::Attribute* own = node.Find("id");
    std::string id;
    // The author's own id is kept, so existing links to it go on working. An empty one is replaced
    // where it stands, since inserting another would give the tag two id attributes.
    if (own && !own->value.empty()) {
      id = own->value;
    } else {
      id = taken.Unique(HeadingID(text));
      if (own) {
        splice.Replace(own->source, "id=\"" + id + "\"");
      } else {
        splice.Insert(node.name_end, " id=\"" + id + "\"");
      }
    }
    // A heading without an end tag gets no anchor link but still has its id and its entry in the
    // contents.
    if (!node.end_tag.Empty()) {
      splice.Insert(node.end_tag.begin, " <a class=\"heading-anchor\" href=\"#" + Escaped(id) +
                                            "\" aria-label=\"Ссылка на раздел\">#</a>");
    }
    headings.push_back({level, std::move(id), text});
  }

  Linked linked;
  linked.html = std::move(splice).Apply(source);
  // With fewer headings toc stays empty, though the ids and anchors are in the HTML all the same.
  if (headings.size() >= kTocHeadings) linked.toc = TableOfContents(headings);
  return linked;
}

}  // namespace blog::headings
