/*
 * Feeds Markdown to ToHTML and looks for fragments of the resulting HTML, so unrelated changes in
 * the surrounding markup do not break the cases. Tables of cases cover ordinary syntax and
 * footnotes; a last test uses very deep, unbalanced, large and badly encoded input. Each source
 * goes through Html(), which also requires that the conversion succeeded.
 */
#include "internal/platform/markdown/markdown.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace platform::markdown {
namespace {

using ::testing::HasSubstr;
using ::testing::Not;

// A failed conversion is recorded and gives an empty string, so the caller's own checks still run
// and report the source.
std::string Html(std::string_view source) {
  auto html = ToHTML(source);
  EXPECT_TRUE(html.has_value());
  return html.value_or("");
}

TEST(MarkdownToHTML, RendersCommonMarkAndTheExtensions) {
  struct Case {
    std::string source;
    std::string html;
  };
  // Inside code "<" is escaped to "&lt;", while raw HTML outside code comes out as written.
  const Case cases[] = {
      {"# Заголовок", "<h1>Заголовок</h1>"},
      {"*курсив* и **жирный**", "<p><em>курсив</em> и <strong>жирный</strong></p>"},
      {"~~зачёркнуто~~", "<del>зачёркнуто</del>"},
      {"| a | b |\n|---|---|\n| 1 | 2 |", "<td>1</td>"},
      {"- [x] сделано\n- [ ] нет", "type=\"checkbox\""},
      {"см. https://example.org/x", "<a href=\"https://example.org/x\">"},
      {"```cpp\nint a = b < c;\n```",
       "<pre><code class=\"language-cpp\">int a = b &lt; c;\n</code></pre>"},
      {"    indented", "<pre><code>indented\n</code></pre>"},
      {"<div class=\"note\">сырой HTML</div>", "<div class=\"note\">сырой HTML</div>"},
      {"текст <kbd>Ctrl</kbd>", "<kbd>Ctrl</kbd>"},
  };
  for (const Case& c : cases) EXPECT_THAT(Html(c.source), HasSubstr(c.html)) << c.source;
}

TEST(MarkdownToHTML, FootnotesBecomeNumberedNotesWithBackLinks) {
  struct Case {
    std::string name;
    std::string source;
    std::vector<std::string> present;
    std::vector<std::string> absent;
  };
  // Numbers follow the references, not the definitions: b is referenced first and gets 1, although
  // a is defined first. The second reference to b has the id fnref-b-2, so that its back-link has
  // a target of its own. The absent lists catch the English label and notes that must not be
  // rendered.
  const Case cases[] = {
      {"numbered in the order first referenced, a second reference gets its own back-link",
       "а[^b] и[^a] снова[^b]\n\n[^a]: Первая.\n[^b]: Вторая.\n",
       {"<a href=\"#fn-b\" id=\"fnref-b\" data-footnote-ref>1</a>",
        "<a href=\"#fn-a\" id=\"fnref-a\" data-footnote-ref>2</a>", "id=\"fnref-b-2\"",
        "<li id=\"fn-b\">", "href=\"#fnref-b-2\"", "aria-label=\"Назад к тексту\""},
       {"Back to content"}},
      {"an undefined reference stays as written",
       "текст[^нет].\n",
       {"текст[^нет]."},
       {"footnotes"}},
      {"the first of two definitions counts",
       "x[^d]\n\n[^d]: первое\n[^d]: второе\n",
       {"первое"},
       {"второе"}},
      {"a reference inside a note is a note of its own",
       "x[^o]\n\n[^o]: см.[^i]\n\n[^i]: внутри\n",
       {"<li id=\"fn-o\">", "<li id=\"fn-i\">", "href=\"#fn-i\""},
       {}},
      {"a definition never referenced is left out",
       "[^z]: одинокая\n\nтекст\n",
       {"<p>текст</p>"},
       {"одинокая"}},
      {"inside code it is code", "`[^c]`\n\n[^c]: нота\n", {"<code>[^c]</code>"}, {"fnref"}},
  };
  for (const Case& c : cases) {
    const std::string html = Html(c.source);
    for (const std::string& part : c.present) EXPECT_THAT(html, HasSubstr(part)) << c.name;
    for (const std::string& part : c.absent) EXPECT_THAT(html, Not(HasSubstr(part))) << c.name;
  }
}

TEST(MarkdownToHTML, SurvivesHostileSources) {
  EXPECT_EQ(Html(""), "");
  // 50,000 nested quotes: a renderer that recursed once per level could run out of stack.
  const std::string nested(50'000, '>');
  EXPECT_THAT(Html(nested + " глубоко"), HasSubstr("глубоко"));
  std::string brackets;
  // 100,000 characters of openers that are never closed, a pattern that makes naive delimiter
  // matching quadratic.
  for (int i = 0; i < 20'000; ++i) brackets += "[(*_`";
  EXPECT_FALSE(Html(brackets).empty());
  const std::string big(3 << 20, 'a');
  // The eight extra bytes are 3 for the opening tag, 4 for the closing one and 1 for the newline;
  // the 3 MiB of text must arrive uncut.
  EXPECT_EQ(Html(big).size(), big.size() + 8);  // <p>…</p>\n
  EXPECT_THAT(Html("\xff\xfe не UTF-8"), Not(HasSubstr("<script")));
}

}  // namespace
}  // namespace platform::markdown
