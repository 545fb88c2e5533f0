/*
 * Feeds small hand-written Lexical and Mobiledoc documents to the two converters and compares the
 * whole HTML string, so the order of blocks and the line breaks between them count too. Both
 * documents mix ordinary content with odd or broken nodes, which must not stop the rest from being
 * converted.
 */
#include "internal/services/importer/ghost_content.hpp"

#include <gtest/gtest.h>

namespace {

using blog::importer::LexicalHTML;
using blog::importer::MobiledocHTML;
using nlohmann::json;

TEST(GhostContent, LexicalNodesBecomeHTMLWithTheirTextEscaped) {
  // Format 3 gives both strong and em, and 16 gives code. A heading whose tag is "script" falls
  // back to h2, so the tag name is not copied into the page unchecked. An unknown card loses its
  // wrapper but keeps its text. The image's alt text is escaped, while its caption passes through
  // as HTML.
  const json doc = json::parse(R"({"root": {"type": "root", "children": [
    {"type": "heading", "tag": "h3", "children": [{"type": "text", "text": "Тема", "format": 0}]},
    {"type": "heading", "tag": "script", "children": []},
    {"type": "paragraph", "children": [
      {"type": "text", "text": "<b>", "format": 3},
      {"type": "linebreak"},
      {"type": "text", "text": "x", "format": 16},
      {"type": "link", "url": "https://e.org/?a=1&b=\"2\"", "children": [{"type": "text", "text": "ссылка"}]}]},
    {"type": "list", "listType": "number", "children": [{"type": "listitem", "children": [{"type": "text", "text": "1"}]}]},
    {"type": "quote", "children": [{"type": "text", "text": "q"}]},
    {"type": "image", "src": "__GHOST_URL__/content/images/a.png", "alt": "a\"b", "caption": "<i>c</i>"},
    {"type": "unknown-card", "children": [{"type": "text", "text": "kept"}]},
    {"type": "horizontalrule"}]}})");
  EXPECT_EQ(LexicalHTML(doc),
            "<h3>Тема</h3>\n<h2></h2>\n<p><strong><em>&lt;b&gt;</em></strong><br><code>x</code>"
            "<a href=\"https://e.org/?a=1&amp;b=&#34;2&#34;\">ссылка</a></p>\n<ol><li>1</li></ol>\n"
            "<blockquote>q</blockquote>\n<figure><img src=\"__GHOST_URL__/content/images/a.png\" "
            "alt=\"a&#34;b\"><figcaption><i>c</i></figcaption></figure>\nkept<hr>\n");
  // A document that is not an object, or whose children are not a list, gives an empty string
  // instead of an exception.
  EXPECT_EQ(LexicalHTML(json::parse("[1, 2]")), "");
  EXPECT_EQ(LexicalHTML(json::parse(R"({"root": {"children": "no list"}})")), "");
}

TEST(GhostContent, MobiledocSectionsAndCardsBecomeHTML) {
  // A section starting with 10 names a card by its index. There are four cards, so [10, 9] points
  // past the end and adds nothing, as does ["bad"]. The "iframe" tag is replaced by p, which
  // leaves the empty paragraph at the end.
  const json doc = json::parse(R"({"version": "0.3.1", "markups": [["strong"]],
    "cards": [["markdown", {"markdown": "**жирный**"}], ["code", {"code": "a < b", "language": "go"}],
              ["html", {"html": "<div>сырой</div>"}], ["image", {"src": "/i.png", "caption": "c"}]],
    "sections": [[1, "h2", [[0, [], 0, "Заголовок"]]], [1, "p", [[0, [0], 1, "a<b"], [0, [], 0, " c"]]],
                 [3, "ul", [[[0, [], 0, "раз"]], [[0, [], 0, "два"]]]],
                 [10, 0], [10, 1], [10, 2], [10, 3], [10, 9], [1, "iframe", []], ["bad"]]})");
  EXPECT_EQ(
      MobiledocHTML(doc),
      "<h2>Заголовок</h2>\n<p>a&lt;b c</p>\n<ul><li>раз</li><li>два</li></ul>\n"
      "<p><strong>жирный</strong></p>\n<pre><code class=\"language-go\">a &lt; b</code></pre>\n"
      "<div>сырой</div>\n<figure><img src=\"/i.png\" alt=\"\"><figcaption>c</figcaption></figure>\n"
      "<p></p>\n");
}

}  // namespace
