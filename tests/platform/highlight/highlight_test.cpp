#include "internal/platform/highlight/highlight.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <string_view>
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

// One block of `language` whose content is `code`, as an article holds it.
std::string Block(std::string_view language, std::string_view code) {
  return "<pre><code class=\"language-" + std::string(language) + "\">" + std::string(code) +
         "</code></pre>";
}

bool Highlighted(std::string_view html) { return html.find("<span class=") != html.npos; }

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
