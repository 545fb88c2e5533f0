// What highlighting adds to building an article page: the pass over an article of ten code
// blocks in ten languages, against the same article whose blocks name a language nobody knows
// (scanned, left as they are), the article whose blocks were highlighted before, and Markdown
// rendering of a source of the same size.
#include <benchmark/benchmark.h>

#include <string>
#include <utility>
#include <vector>

#include "internal/platform/highlight/code_blocks.hpp"
#include "internal/platform/markdown/markdown.hpp"

namespace {

// Language names paired with code that is already HTML-escaped, since Article pastes it between
// the tags as it stands: a quote is written &quot; and a less-than sign &lt;. A new entry has to
// be escaped the same way. The list is built on first use and then shared read-only, also by the
// threads of BM_CodeBlocksHighlighted.
const std::vector<std::pair<std::string, std::string>>& Blocks() {
  static const std::vector<std::pair<std::string, std::string>> blocks{
      {"sql",
       "SELECT a.id, a.title, COUNT(t.tag_id) AS tags\nFROM article a\nLEFT JOIN article_tag t "
       "ON t.article_id = a.id\nWHERE a.is_active = 1 -- published\nGROUP BY a.id;"},
      {"cpp",
       "#include &lt;string&gt;\nint Parse(std::string_view s) {\n  int v = 0;  // digits\n"
       "  for (char c : s) v = v * 10 + (c - '0');\n  return v;\n}"},
      {"go",
       "func main() {\n\tctx, cancel := context.WithTimeout(ctx, 2*time.Second)\n\tdefer "
       "cancel()\n\tfmt.Println(&quot;ok&quot;, 42)\n}"},
      {"python",
       "def stems(words):\n    counts = {}\n    for w in words:\n        s = "
       "w.lower()  # crude\n        counts[s] = counts.get(s, 0) + 1\n    return counts"},
      {"js",
       "document.querySelectorAll('pre').forEach((p) =&gt; {\n  const b = "
       "document.createElement('button');\n  p.appendChild(b); // copy\n});"},
      {"ts",
       "interface Article { id: number; title: string }\nexport function titles(l: "
       "Article[]): string[] {\n  return l.map((a) =&gt; a.title);\n}"},
      {"sh",
       "for f in &quot;$HOME&quot;/logs/*.log; do\n  grep -c 'ERROR' &quot;$f&quot; || true\n"
       "done | sort -n"},
      {"yaml",
       "server:\n  port: 8080\ndatabase:\n  host: &quot;127.0.0.1&quot;  # local\nfeatures:\n"
       "  - markdown"},
      {"rust",
       "fn median(v: &amp;mut Vec&lt;f64&gt;) -&gt; Option&lt;f64&gt; {\n    if "
       "v.is_empty() { return None; }\n    Some(v[v.len() / 2])\n}"},
      {"json",
       "{\n  &quot;pid&quot;: { &quot;cpu&quot;: 1.5, &quot;conns&quot;: 12 },\n  "
       "&quot;ok&quot;: true\n}"},
  };
  return blocks;
}

// Builds the article in the shape the pass looks for, a pre and code pair with a language class.
// With known false, only the class changes: the SQL block gets language-none in place of
// language-sql, while its heading still says sql. Both articles therefore carry the same code, and
// the difference in time comes from the highlighting.
std::string Article(bool known) {
  std::string html = "<p>Десять примеров кода.</p>\n";
  for (const auto& [language, code] : Blocks()) {
    html += "<h2>" + language + "</h2>\n<pre><code class=\"language-" +
            (known ? language : std::string("none")) + "\">" + code + "\n</code></pre>\n";
  }
  return html;
}

void BM_CodeBlocksHighlighted(benchmark::State& state) {
  const std::string html = Article(true);
  // With room for nothing, the cache cannot answer for a block seen in an earlier iteration, so
  // each pass highlights all ten again. The default cache would turn this into the benchmark
  // below. The cache and the article are locals, so each benchmark thread has its own.
  platform::highlight::BlockCache keepsNothing(0);
  for (auto _ : state) {
    benchmark::DoNotOptimize(platform::highlight::CodeBlocks(html, {}, keepsNothing));
  }
}
// Runs with 1, 2 and 4 threads, measured by wall time, so that a lock shared between the passes
// would show.
BENCHMARK(BM_CodeBlocksHighlighted)->ThreadRange(1, 4)->UseRealTime();

// The same article again: every block is taken from the cache of highlighted blocks.
void BM_CodeBlocksFromTheBlockCache(benchmark::State& state) {
  const std::string html = Article(true);
  // Called without a cache of its own, so the blocks kept by one iteration serve the next; the
  // first pass may still have to highlight them, which the many iterations even out.
  for (auto _ : state) benchmark::DoNotOptimize(platform::highlight::CodeBlocks(html));
}
BENCHMARK(BM_CodeBlocksFromTheBlockCache);

void BM_CodeBlocksUnknownLanguage(benchmark::State& state) {
  const std::string html = Article(false);
  for (auto _ : state) benchmark::DoNotOptimize(platform::highlight::CodeBlocks(html));
}
BENCHMARK(BM_CodeBlocksUnknownLanguage);

void BM_MarkdownToHTML(benchmark::State& state) {
  std::string source = "# Заголовок\n\nАбзац с **жирным** и `кодом`.\n\n";
  // The code has no newline at its end, so one is added before the closing fence, which must stand
  // on its own line; the blank line then separates the blocks. The text inside is the escaped
  // form, so the renderer escapes its ampersands once more.
  for (const auto& [language, code] : Blocks())
    source += "```" + language + "\n" + code + "\n```\n\n";
  for (auto _ : state) benchmark::DoNotOptimize(platform::markdown::ToHTML(source));
}
BENCHMARK(BM_MarkdownToHTML);

}  // namespace

BENCHMARK_MAIN();
