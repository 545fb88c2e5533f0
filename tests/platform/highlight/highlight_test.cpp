#include "internal/platform/highlight/highlight.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

#include "internal/platform/highlight/code_blocks.hpp"

namespace platform::highlight {
namespace {

using ::testing::HasSubstr;

TEST(HighlightCode, MarksTheKindsOfEachLanguage) {
  struct Case {
    std::string language;
    std::string code;
    std::vector<std::string> spans;
  };
  const Case cases[] = {
      {"cpp",
       "int main() { return 0; } // конец",
       {R"(<span class="hl-type">int</span>)", R"(<span class="hl-keyword">return</span>)",
        R"(<span class="hl-number">0</span>)", R"(<span class="hl-comment">// конец</span>)"}},
      {"sql",
       "SELECT id FROM t WHERE s = 'x'",
       {R"(<span class="hl-keyword">SELECT</span>)", R"(<span class="hl-string">'x'</span>)"}},
      {"Python",
       "def f():\n    return \"s\" # c",
       {R"(<span class="hl-keyword">def</span>)", R"(<span class="hl-comment"># c</span>)"}},
      {"ts", "const x: number = 1;", {R"(<span class="hl-type">number</span>)"}},
      {"yaml", "key: \"v\"", {R"(<span class="hl-string">&quot;v&quot;</span>)"}},
      {"diff",
       "-old\n+new",
       {R"(<span class="hl-deleted">-old</span>)", R"(<span class="hl-inserted">+new</span>)"}},
      {"html", "<a href=\"x\">&</a>", {"&lt;a", "&amp;"}},
      {"go", "func main() {}", {R"(<span class="hl-keyword">func</span>)"}},
      {"rust", "fn main() {}", {R"(<span class="hl-keyword">fn</span>)"}},
      {"sh", "echo $HOME", {R"(<span class="hl-variable">)"}},
      {"json", R"({"a": true})", {R"(<span class="hl-keyword">true</span>)"}},
      {"c", "#include <stdio.h>", {R"(<span class="hl-meta">)", "&lt;stdio.h&gt;"}},
      {"js", "let s = 'a';", {R"(<span class="hl-string">'a'</span>)"}},
  };
  for (const Case& c : cases) {
    auto html = Code(c.language, c.code);
    ASSERT_TRUE(html.has_value()) << c.language;
    for (const std::string& span : c.spans) EXPECT_THAT(*html, HasSubstr(span)) << c.language;
  }
}

TEST(HighlightCode, GivesNothingForAnUnknownLanguageOrBrokenText) {
  EXPECT_FALSE(Code("no-such-language", "x = 1"));
  EXPECT_FALSE(Code("", "x = 1"));
  EXPECT_FALSE(Code("cpp", "int x = \xff;"));
}

TEST(HighlightCode, KeepsEveryCharacterAndLineOfTheCode) {
  const std::string code = "a < b && c > d\n\n\"x\"\t\n";
  auto html = Code("cpp", code);
  ASSERT_TRUE(html);
  std::string text;  // the spans taken out again
  bool inTag = false;
  for (char ch : *html) {
    if (ch == '<') inTag = true;
    if (!inTag) text += ch;
    if (ch == '>') inTag = false;
  }
  EXPECT_EQ(text, "a &lt; b &amp;&amp; c &gt; d\n\n&quot;x&quot;\t\n");
}

TEST(HighlightCode, ServesManyThreadsAtOnce) {
  std::vector<std::jthread> threads;
  std::vector<std::string> results(16);
  for (std::size_t i = 0; i < results.size(); ++i) {
    threads.emplace_back([&results, i] { results[i] = Code("go", "var x = 1").value_or(""); });
  }
  threads.clear();
  for (const std::string& r : results) EXPECT_EQ(r, results[0]);
  EXPECT_THAT(results[0], HasSubstr("hl-keyword"));
}

TEST(HighlightCodeBlocks, ReplacesTheContentOfBlocksNamingAKnownLanguage) {
  const std::string html =
      "<p>до</p>\n<pre><code class=\"language-cpp\">if (a &lt; b) return &quot;&#1103;&quot;;\n"
      "</code></pre>\n<p>после</p>";
  const std::string out = CodeBlocks(html);
  EXPECT_THAT(
      out,
      HasSubstr(
          "<p>до</p>\n<pre><code class=\"language-cpp\"><span class=\"hl-keyword\">if</span>"));
  EXPECT_THAT(out, HasSubstr("&lt;"));
  EXPECT_THAT(out, HasSubstr("<span class=\"hl-string\">&quot;я&quot;</span>"));
  EXPECT_THAT(out, HasSubstr(";\n</code></pre>\n<p>после</p>"));
}

TEST(HighlightCodeBlocks, LeavesOtherBlocksExactlyAsTheyAre) {
  const std::string untouched[] = {
      "<pre><code class=\"language-klingon\">x = 1</code></pre>",
      "<pre><code>int x;</code></pre>",
      "<pre><code class=\"language-cpp\">int <b>x</b>;</code></pre>",
      "<pre><code class=\"language-cpp\">a &nbsp; b</code></pre>",
      "<pre><code class=\"language-cpp\">a &#0; b</code></pre>",
      "<pre><code class=\"language-cpp\">int x; no end",
      "<pre><code class=\"language-cpp x\">int x;</code></pre>",
      "text without code",
  };
  for (const std::string& html : untouched) EXPECT_EQ(CodeBlocks(html), html);
}

TEST(HighlightCodeBlocks, HighlightsEveryBlockAndKeepsTheTextBetween) {
  const std::string html =
      "<pre><code class=\"language-go\">x</code></pre>A"
      "<pre><code class=\"language-klingon\">k</code></pre>B"
      "<pre><code class=\"language-go\">func</code></pre>";
  EXPECT_EQ(CodeBlocks(html),
            "<pre><code class=\"language-go\">x</code></pre>A"
            "<pre><code class=\"language-klingon\">k</code></pre>B"
            "<pre><code class=\"language-go\"><span class=\"hl-keyword\">func</span></code></pre>");
}

}  // namespace
}  // namespace platform::highlight
