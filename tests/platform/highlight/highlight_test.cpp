#include "internal/platform/highlight/highlight.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "internal/platform/highlight/code_blocks.hpp"
#include "tests/support/html/parsed_html.hpp"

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
       {R"(<span class="hl-keyword">SELECT</span>)",
        R"(<span class="hl-string">&#39;x&#39;</span>)"}},
      {"Python",
       "def f():\n    return \"s\" # c",
       {R"(<span class="hl-keyword">def</span>)", R"(<span class="hl-comment"># c</span>)"}},
      {"ts", "const x: number = 1;", {R"(<span class="hl-type">number</span>)"}},
      {"yaml", "key: \"v\"", {R"(<span class="hl-string">&#34;v&#34;</span>)"}},
      {"diff",
       "-old\n+new",
       {R"(<span class="hl-deleted">-old</span>)", R"(<span class="hl-inserted">+new</span>)"}},
      {"html", "<a href=\"x\">&</a>", {"&lt;a", "&amp;"}},
      {"go", "func main() {}", {R"(<span class="hl-keyword">func</span>)"}},
      {"rust", "fn main() {}", {R"(<span class="hl-keyword">fn</span>)"}},
      {"sh", "echo $HOME", {R"(<span class="hl-variable">)"}},
      {"json", R"({"a": true})", {R"(<span class="hl-keyword">true</span>)"}},
      {"c", "#include <stdio.h>", {R"(<span class="hl-meta">)", "&lt;stdio.h&gt;"}},
      {"js", "let s = 'a';", {R"(<span class="hl-string">&#39;a&#39;</span>)"}},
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

// What an HTML parser sees in the highlighted code is the code, and the only markup is spans.
TEST(HighlightCode, KeepsEveryCharacterAndLineOfTheCode) {
  const std::string code = "a < b && c > d\n\n\"x\" 'y' &amp; &#1103;\t\n<b>";
  auto html = Code("cpp", code);
  ASSERT_TRUE(html);
  const auto seen = test_support::ParsedHtml({*html});
  ASSERT_TRUE(seen) << seen.error();
  EXPECT_EQ((*seen)[0].text, code) << *html;
  for (const std::string& tag : (*seen)[0].tags) {
    EXPECT_TRUE(tag.starts_with("<span class=\"hl-") || tag == "</span>") << tag;
  }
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
  EXPECT_THAT(out, HasSubstr("<span class=\"hl-string\">&#34;я&#34;</span>"));
  EXPECT_THAT(out, HasSubstr(";\n</code></pre>\n<p>после</p>"));
}

TEST(HighlightCodeBlocks, LeavesOtherBlocksExactlyAsTheyAre) {
  const std::string untouched[] = {
      "<pre><code class=\"language-klingon\">x = 1</code></pre>",
      "<pre><code>int x;</code></pre>",
      "<pre><code class=\"language-cpp\">int <b>x</b>;</code></pre>",
      "<pre><code class=\"language-cpp\">a &alpha; b</code></pre>",
      "<pre><code class=\"language-cpp\">a & b</code></pre>",
      "<pre><code class=\"language-cpp\">a &amp b;</code></pre>",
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

// One block of `language` whose content is `code`, as an article holds it.
std::string Block(std::string_view language, std::string_view code) {
  return "<pre><code class=\"language-" + std::string(language) + "\">" + std::string(code) +
         "</code></pre>";
}

bool Highlighted(std::string_view html) { return html.find("<span class=") != html.npos; }

// Blocks written with the references that authors and other escapers use: once highlighted,
// an HTML parser reads the same text in them, and the same markup around the spans.
TEST(HighlightCodeBlocks, ShowsTheTextOfTheBlockAsAnHtmlParserReadsIt) {
  const std::vector<std::string> blocks = {
      Block("cpp",
            "std::vector&lt;int&gt; v; if (a &lt; b &amp;&amp; s == &quot;&#1103;&#x44F;&quot;)\n"
            "  return &#39;x&#39; + &apos;y&apos;; // &lt;b&gt; &#150; &nbsp;&mdash;&#0;&#xD800;"),
      Block("yaml", "key: &quot;v&quot; # &laquo;'&raquo;\nn: 1"),
      Block("sql", "SELECT 'a' FROM t WHERE b &gt; 1 AND c = \"&#34;\";"),
  };
  std::vector<std::string> documents;
  for (const std::string& block : blocks) {
    documents.push_back(block);
    documents.push_back(CodeBlocks(block));
    EXPECT_TRUE(Highlighted(documents.back())) << block;
  }
  const auto seen = test_support::ParsedHtml(documents);
  ASSERT_TRUE(seen) << seen.error();
  for (std::size_t i = 0; i < documents.size(); i += 2) {
    const test_support::SeenHtml& before = (*seen)[i];
    const test_support::SeenHtml& after = (*seen)[i + 1];
    EXPECT_EQ(after.text, before.text) << documents[i + 1];
    std::vector<std::string> around;  // the highlighted block's tags but its spans
    for (const std::string& tag : after.tags) {
      if (!tag.starts_with("<span ") && tag != "</span>") around.push_back(tag);
    }
    EXPECT_EQ(around, before.tags) << documents[i + 1];
  }
}

TEST(HighlightCodeBlocks, LeavesABlockLargerThanTheLimitAsABlockOfAnUnknownLanguage) {
  const std::string atLimit = "func" + std::string(Bounds{}.maxBlockBytes - 4, ' ');
  const std::string html = Block("go", atLimit);
  EXPECT_TRUE(Highlighted(CodeBlocks(html)));
  const std::string over = Block("go", atLimit + " ");
  EXPECT_EQ(CodeBlocks(over), over);

  BlockCache cache;
  const std::string small = Block("go", "func f() {}");
  EXPECT_EQ(CodeBlocks(small, {.maxBlockBytes = 10}, cache), small);
  EXPECT_TRUE(Highlighted(CodeBlocks(small, {.maxBlockBytes = 11}, cache)));
}

TEST(HighlightCodeBlocks, LeavesTheBlocksAfterTheBudgetIsSpentAsTheyAre) {
  const std::string first = Block("go", "func a() {}");
  const std::string second = Block("go", "func b() {}");
  {
    BlockCache cache;
    const std::string html = first + second;
    EXPECT_EQ(CodeBlocks(html, {.budget = Bounds::Clock::duration::zero()}, cache), html);
  }
  // Each reading of the clock finds it a second later: the first block is highlighted within
  // the budget of a second and a half, the second is looked at when two seconds have passed.
  BlockCache cache;
  Bounds::Clock::time_point clock{};
  const Bounds bounds{.budget = std::chrono::milliseconds(1500), .now = [&clock] {
                        clock += std::chrono::seconds(1);
                        return clock;
                      }};
  const std::string out = CodeBlocks(first + second, bounds, cache);
  EXPECT_TRUE(Highlighted(out.substr(0, out.size() - second.size()))) << out;
  EXPECT_TRUE(out.ends_with(second)) << out;
}

TEST(HighlightCodeBlocks, HighlightsABlockOnceAndThenTakesItFromTheCache) {
  BlockCache cache;
  const std::string block = Block("go", "func f() {}");
  const std::string highlighted = CodeBlocks(block, {}, cache);
  ASSERT_TRUE(Highlighted(highlighted));
  const std::size_t open = std::string_view("<pre><code class=\"language-go\">").size();
  const std::size_t close = std::string_view("</code></pre>").size();
  EXPECT_EQ(cache.Find("go", "func f() {}"),
            highlighted.substr(open, highlighted.size() - open - close));
  // Spent budgets still show what the cache holds, and the cache is what is shown.
  const Bounds spent{.budget = Bounds::Clock::duration::zero()};
  EXPECT_EQ(CodeBlocks(block, spent, cache), highlighted);
  cache.Keep("go", "x", "<span class=\"hl-keyword\">kept</span>");
  EXPECT_EQ(CodeBlocks(Block("go", "x"), spent, cache),
            Block("go", "<span class=\"hl-keyword\">kept</span>"));
  // The language is part of the key.
  EXPECT_EQ(CodeBlocks(Block("rust", "x"), spent, cache), Block("rust", "x"));
}

TEST(HighlightBlockCache, DropsTheLeastRecentlyUsedBlockAtItsBound) {
  const std::size_t perBlock = std::string_view("go\na").size() + 4 + BlockCache::kEntryOverhead;
  BlockCache cache(2 * perBlock);
  cache.Keep("go", "a", "AAAA");
  cache.Keep("go", "b", "BBBB");
  EXPECT_EQ(cache.Bytes(), 2 * perBlock);
  EXPECT_TRUE(cache.Find("go", "a"));  // now b is the least recently used
  cache.Keep("go", "c", "CCCC");
  EXPECT_EQ(cache.Find("go", "a"), "AAAA");
  EXPECT_FALSE(cache.Find("go", "b"));
  EXPECT_EQ(cache.Find("go", "c"), "CCCC");
  EXPECT_EQ(cache.Bytes(), 2 * perBlock);

  // A block larger than the whole bound is not kept and drops nothing.
  cache.Keep("go", "d", std::string(2 * perBlock, 'D'));
  EXPECT_FALSE(cache.Find("go", "d"));
  EXPECT_TRUE(cache.Find("go", "a"));
  EXPECT_TRUE(cache.Find("go", "c"));
}

}  // namespace
}  // namespace platform::highlight
