#pragma once

// An HTML fragment as a browser's HTML5 parser reads it inside a <div>, with every node's place
// in the source, so that a change can be spliced into the text as written and the rest of it
// kept byte for byte.
//
//   auto fragment = html::Fragment::Parse(text);
//   html::Splice splice;
//   for (std::size_t i = 0; i < fragment.Size(); ++i)
//     if (fragment[i].IsElement("h2") && !fragment[i].Find("id") && !fragment[i].source.Empty())
//       splice.Insert(fragment[i].name_end, " id=\"x\"");
//   std::string out = std::move(splice).Apply(text);
//
// The nodes are kept flat, in document order: a node's descendants follow it, up to its `end`.
// Nothing here recurses, so no depth of nesting can run a small stack out.

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace platform::html {

// Bytes [begin, end) of the source. Empty when the parser made the thing up (an implied
// <tbody>, an end tag that was never written).
struct SourceRange {
  std::size_t begin = 0;
  std::size_t end = 0;
  bool Empty() const { return begin == end; }
};

struct Attribute {
  std::string name;          // lower case, as the parser reads it
  std::string value;         // character references decoded
  SourceRange source;        // name="value" as written
  SourceRange value_source;  // the value as written, its quotes included; empty without one
};

enum class NodeKind { kElement, kText, kWhitespace, kComment, kCData };

struct Node {
  NodeKind kind = NodeKind::kText;
  std::string tag;  // elements: lower-case name ("h2", "img", or an unknown tag as written)
  std::vector<Attribute> attributes;
  std::string text;          // text, whitespace, comments: character references decoded
  SourceRange source;        // elements: the start tag; the rest: the text as written
  SourceRange end_tag;       // elements: the end tag, when written
  std::size_t name_end = 0;  // elements: just after the written tag name, where an attribute
                             // can always go in
  std::size_t parent = kNoParent;
  std::size_t end = 0;  // one past the last descendant

  static constexpr std::size_t kNoParent = static_cast<std::size_t>(-1);

  bool IsElement(std::string_view name) const { return kind == NodeKind::kElement && tag == name; }
  const Attribute* Find(std::string_view name) const;
};

class Fragment {
 public:
  // Never fails: like a browser, the parser recovers from any input, invalid UTF-8 and NUL
  // included. Needs memory of a few times the source's size, and time that grows with the
  // square of the nesting depth (20,000 levels take about 0.2 s): a caller that parses outside
  // input bounds its size first.
  static Fragment Parse(std::string_view source);

  std::size_t Size() const { return nodes_.size(); }
  const Node& operator[](std::size_t index) const { return nodes_[index]; }

  // The children of node `index`, or the top-level nodes for Node::kNoParent.
  std::vector<std::size_t> Children(std::size_t index) const;
  // The decoded text of a node and its descendants, as textContent gives it.
  std::string TextOf(std::size_t index) const;
  // Whether one of the node's ancestors is an element named `name`.
  bool HasAncestor(std::size_t index, std::string_view name) const;

 private:
  std::vector<Node> nodes_;
};

// Changes to a source text, each an insertion at a point or a replacement of a range, applied
// in one pass. Ranges must not overlap; insertions at one point keep the order they were made.
class Splice {
 public:
  void Insert(std::size_t at, std::string text);
  void Replace(SourceRange range, std::string text);
  bool Empty() const { return edits_.empty(); }
  std::string Apply(std::string_view source) &&;

 private:
  struct Edit {
    SourceRange range;
    std::string text;
  };
  std::vector<Edit> edits_;
};

}  // namespace platform::html
