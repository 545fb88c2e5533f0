/*
 * Reads HTML with Gumbo into a flat array of nodes and splices edits into the source by byte
 * offset. Fragment::Parse walks Gumbo's tree with a stack of its own, lets Reader copy names,
 * texts and offsets out of it, and then works out where each subtree ends. The tree goes when
 * Parse returns, so Children, TextOf and HasAncestor work from the array alone. Splice gathers
 * edits in whatever order they come and sorts them by position in Apply.
 */
#include "internal/platform/html/fragment.hpp"

#include <gumbo.h>

#include <algorithm>
#include <cctype>
#include <memory_resource>
#include <utility>

namespace platform::html {
namespace {

// The parser's memory comes from one arena that goes as a whole, so the tree is never freed
// node by node (the parser's own freeing recurses as deep as the nesting).
struct Arena {
  std::pmr::monotonic_buffer_resource memory;

  static void* Allocate(void* self, std::size_t size) {
    // A request for no bytes is raised to one. The parser does not say what it will store, so the
    // block is aligned for any ordinary type, as malloc would do.
    return static_cast<Arena*>(self)->memory.allocate(std::max<std::size_t>(size, 1),
                                                      alignof(std::max_align_t));
  }
  // Does nothing: a buffer the parser has outgrown stays in the arena until Parse returns.
  static void Release(void*, void*) {}
};

// Marks elements with no start tag of their own in the source. In "<p><b>a<p>c" the parser opens a
// second <b> inside the second paragraph, and that one can still point at the text of the first;
// without this mask two nodes would claim the same bytes and an edit could go in twice.
constexpr unsigned kNotWrittenStart =
    GUMBO_INSERTION_BY_PARSER | GUMBO_INSERTION_CONVERTED_FROM_END_TAG |
    GUMBO_INSERTION_RECONSTRUCTED_FORMATTING_ELEMENT | GUMBO_INSERTION_ADOPTION_AGENCY_CLONED;

// Copies Gumbo nodes into Nodes that own their strings. Offsets are found by subtracting pointers,
// so `source` must be the very buffer that was parsed, not an equal copy.
class Reader {
 public:
  explicit Reader(std::string_view source) : source_(source) {}

  SourceRange Range(const GumboStringPiece& piece) const {
    if (piece.data == nullptr || piece.length == 0) return {};
    const auto begin = static_cast<std::size_t>(piece.data - source_.data());
    return {begin, begin + piece.length};
  }

  Node Element(const GumboNode& gumbo) const {
    const GumboElement& element = gumbo.v.element;
    Node node;
    node.kind = NodeKind::kElement;
    GumboStringPiece name = element.original_tag;
    // Narrows the piece in place from the whole tag to its name. It still points into the source,
    // so Range can place it: for `<h2 id="a">` at offset 10 the name is 11 to 13, and name_end is
    // 13.
    if (name.length > 0) gumbo_tag_from_original_text(&name);
    if (element.tag != GUMBO_TAG_UNKNOWN) {
      node.tag = gumbo_normalized_tagname(element.tag);
    } else {
      node.tag.assign(name.data == nullptr ? "" : name.data, name.length);
      for (char& c : node.tag) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    }
    // For an element without a written start tag, source stays empty and name_end stays 0, which
    // is no place to insert at; callers have to look at source.Empty() first.
    if ((gumbo.parse_flags & kNotWrittenStart) == 0) {
      node.source = Range(element.original_tag);
      const SourceRange written_name = Range(name);
      node.name_end = written_name.Empty() ? node.source.begin : written_name.end;
    }
    if ((gumbo.parse_flags & GUMBO_INSERTION_IMPLICIT_END_TAG) == 0) {
      node.end_tag = Range(element.original_end_tag);
    }
    for (unsigned i = 0; i < element.attributes.length; ++i) {
      const auto& gumbo_attribute = *static_cast<const GumboAttribute*>(element.attributes.data[i]);
      Attribute attribute{gumbo_attribute.name, gumbo_attribute.value, {}, {}};
      // Attributes of an element that was not written keep their name and value but get no ranges.
      if (!node.source.Empty()) {
        const SourceRange name_range = Range(gumbo_attribute.original_name);
        // Without a value the parser points the value at the name.
        if (gumbo_attribute.original_value.data != gumbo_attribute.original_name.data) {
          attribute.value_source = Range(gumbo_attribute.original_value);
        }
        // Runs from the name to the end of the value, quotes included: `id="x"` at offset 4 has
        // its name at 4 to 6, its value at 7 to 10, and so the source 4 to 10.
        attribute.source = {name_range.begin, attribute.value_source.Empty()
                                                  ? name_range.end
                                                  : attribute.value_source.end};
      }
      node.attributes.push_back(std::move(attribute));
    }
    return node;
  }

  Node Text(const GumboNode& gumbo) const {
    Node node;
    switch (gumbo.type) {
      case GUMBO_NODE_WHITESPACE:
        node.kind = NodeKind::kWhitespace;
        break;
      case GUMBO_NODE_COMMENT:
        node.kind = NodeKind::kComment;
        break;
      case GUMBO_NODE_CDATA:
        node.kind = NodeKind::kCData;
        break;
      default:
        node.kind = NodeKind::kText;
        break;
    }
    node.text = gumbo.v.text.text;
    node.source = Range(gumbo.v.text.original_text);
    return node;
  }

 private:
  std::string_view source_;
};

bool IsElement(const GumboNode& node) {
  return node.type == GUMBO_NODE_ELEMENT || node.type == GUMBO_NODE_TEMPLATE;
}

}  // namespace

const Attribute* Node::Find(std::string_view name) const {
  for (const Attribute& attribute : attributes) {
    if (attribute.name == name) return &attribute;
  }
  return nullptr;
}

Fragment Fragment::Parse(std::string_view source) {
  Arena arena;
  GumboOptions options = kGumboDefaultOptions;
  options.allocator = &Arena::Allocate;
  options.deallocator = &Arena::Release;
  options.userdata = &arena;
  // Keeps no parse errors, since nothing here reads them.
  options.max_errors = 0;
  options.fragment_context = GUMBO_TAG_DIV;
  options.fragment_namespace = GUMBO_NAMESPACE_HTML;
  // The output lives in the arena and points into `source`, so both have to last until the walk is
  // done. It needs no destroy call, as the arena takes it along.
  const GumboOutput* output = gumbo_parse_with_options(&options, source.data(), source.size());

  const Reader reader(source);
  Fragment fragment;
  struct Pending {
    const GumboNode* node;
    std::size_t parent;
  };
  std::vector<Pending> pending;
  const auto push_children = [&pending](const GumboVector& children, std::size_t parent) {
    // Pushed last to first, so that the first child is popped first and its whole subtree is
    // stored before its next sibling.
    for (unsigned i = children.length; i > 0; --i) {
      pending.push_back({static_cast<const GumboNode*>(children.data[i - 1]), parent});
    }
  };
  // In a fragment parse the root is an <html> the parser made, holding the fragment's nodes.
  push_children(output->root->v.element.children, Node::kNoParent);
  while (!pending.empty()) {
    const auto [gumbo, parent] = pending.back();
    pending.pop_back();
    Node node = IsElement(*gumbo) ? reader.Element(*gumbo) : reader.Text(*gumbo);
    node.parent = parent;
    const std::size_t index = fragment.nodes_.size();
    // Right for a node without children; the backward pass below raises it for the others.
    node.end = index + 1;
    fragment.nodes_.push_back(std::move(node));
    if (IsElement(*gumbo)) push_children(gumbo->v.element.children, index);
  }
  // Parents come before their descendants, so one backward pass carries each subtree's end up.
  for (std::size_t i = fragment.nodes_.size(); i > 0; --i) {
    // For "<p>a<b>c</b></p>" the nodes p, a, b, c start with the ends 1, 2, 3, 4. Going backward,
    // c raises b to 4, and b then raises p to 4.
    const Node& node = fragment.nodes_[i - 1];
    if (node.parent != Node::kNoParent) {
      Node& parent = fragment.nodes_[node.parent];
      parent.end = std::max(parent.end, node.end);
    }
  }
  return fragment;
}

std::vector<std::size_t> Fragment::Children(std::size_t index) const {
  std::vector<std::size_t> children;
  std::size_t child = index == Node::kNoParent ? 0 : index + 1;
  const std::size_t end = index == Node::kNoParent ? nodes_.size() : nodes_[index].end;
  // A child's end is the index of its next sibling, so the jump passes over grandchildren.
  for (; child < end; child = nodes_[child].end) children.push_back(child);
  return children;
}

std::string Fragment::TextOf(std::size_t index) const {
  const Node& node = nodes_[index];
  // Asked for directly, a comment gives no text, just as comments inside an element are passed
  // over below.
  if (node.kind != NodeKind::kElement) {
    return node.kind == NodeKind::kComment ? std::string() : node.text;
  }
  std::string text;
  for (std::size_t i = index + 1; i < node.end; ++i) {
    const Node& inner = nodes_[i];
    if (inner.kind == NodeKind::kText || inner.kind == NodeKind::kWhitespace ||
        inner.kind == NodeKind::kCData) {
      text += inner.text;
    }
  }
  return text;
}

bool Fragment::HasAncestor(std::size_t index, std::string_view name) const {
  // Starts at the parent, so the node itself does not count.
  for (std::size_t at = nodes_[index].parent; at != Node::kNoParent; at = nodes_[at].parent) {
    if (nodes_[at].IsElement(name)) return true;
  }
  return false;
}

void Splice::Insert(std::size_t at, std::string text) {
  edits_.push_back({{at, at}, std::move(text)});
}

void Splice::Replace(SourceRange range, std::string text) {
  edits_.push_back({range, std::move(text)});
}

std::string Splice::Apply(std::string_view source) && {
  // The sort must be stable, or insertions at one point would lose the order they were made in.
  std::stable_sort(edits_.begin(), edits_.end(),
                   [](const Edit& a, const Edit& b) { return a.range.begin < b.range.begin; });
  std::string out;
  out.reserve(source.size());
  std::size_t at = 0;
  for (Edit& edit : edits_) {
    // Clamping keeps `begin` between what is already copied and the end of the source, so substr
    // stays in range and no byte is copied twice. With "abcdef", "X" inserted at 1 and 3 to 5
    // replaced by "Y", the result is "aXbcYf".
    const std::size_t begin = std::clamp(edit.range.begin, at, source.size());
    out.append(source.substr(at, begin - at));
    out += edit.text;
    at = std::clamp(edit.range.end, begin, source.size());
  }
  out.append(source.substr(at));
  return out;
}

}  // namespace platform::html
