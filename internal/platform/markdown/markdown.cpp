/*
 * Turns Markdown into HTML with cmark-gfm: the extensions are registered and attached to a parser,
 * the source is fed and finished into a tree, and the rendered tree gets its back-link labels
 * replaced. Each library object is held by a smart pointer with its own deleter, so a failure at a
 * later step still frees what the earlier ones made.
 */
#include "internal/platform/markdown/markdown.hpp"

#include <cmark-gfm-core-extensions.h>
#include <cmark-gfm-extension_api.h>
#include <cmark-gfm.h>

#include <cstdlib>
#include <memory>
#include <mutex>

namespace platform::markdown {

namespace {

// Raw HTML passes through (the author is trusted); invalid UTF-8 becomes U+FFFD.
constexpr int kOptions = CMARK_OPT_UNSAFE | CMARK_OPT_FOOTNOTES | CMARK_OPT_VALIDATE_UTF8;

constexpr const char* kExtensions[] = {"table", "strikethrough", "autolink", "tasklist"};

// The renderer's back-link label is English; the blog's pages are Russian.
constexpr std::string_view kBackLinkLabel = "aria-label=\"Back to content\"";
constexpr std::string_view kRussianBackLinkLabel = "aria-label=\"Назад к тексту\"";

struct ParserFree {
  void operator()(cmark_parser* p) const { cmark_parser_free(p); }
};
struct NodeFree {
  void operator()(cmark_node* n) const { cmark_node_free(n); }
};
struct CharsFree {
  void operator()(char* s) const { std::free(s); }
};

std::string RussianBackLinks(std::string html) {
  // The search goes on behind the inserted label, so replaced text is not scanned again.
  for (std::size_t at = html.find(kBackLinkLabel); at != std::string::npos;
       at = html.find(kBackLinkLabel, at + kRussianBackLinkLabel.size())) {
    html.replace(at, kBackLinkLabel.size(), kRussianBackLinkLabel);
  }
  return html;
}

}  // namespace

platform::Result<std::string> ToHTML(std::string_view source) {
  static std::once_flag registered;
  // Registration fills tables shared by the whole process. Concurrent first callers wait here
  // until it is done, since the lookups by name below depend on it.
  std::call_once(registered, cmark_gfm_core_extensions_ensure_registered);

  std::unique_ptr<cmark_parser, ParserFree> parser(cmark_parser_new(kOptions));
  if (!parser) return platform::Fail(platform::Error("markdown: the parser could not be made"));
  for (const char* name : kExtensions) {
    cmark_syntax_extension* extension = cmark_find_syntax_extension(name);
    if (!extension || !cmark_parser_attach_syntax_extension(parser.get(), extension))
      return platform::Fail(platform::Error("markdown: an extension is missing"));
  }
  cmark_parser_feed(parser.get(), source.data(), source.size());
  std::unique_ptr<cmark_node, NodeFree> document(cmark_parser_finish(parser.get()));
  if (!document) return platform::Fail(platform::Error("markdown: the source could not be read"));
  // The extension list belongs to the parser, so the parser has to stay alive until rendering is
  // over, although the tree is already finished.
  std::unique_ptr<char, CharsFree> html(cmark_render_html(
      document.get(), kOptions, cmark_parser_get_syntax_extensions(parser.get())));
  if (!html) return platform::Fail(platform::Error("markdown: the source could not be rendered"));
  return RussianBackLinks(html.get());
}

}  // namespace platform::markdown
