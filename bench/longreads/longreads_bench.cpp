// What each step of a long article's page data costs: an article of about 7,000 words (134 KB of
// HTML) in 40 sections with 20 code blocks, as Markdown renders it. Each step alone (reading time,
// Russian typography, heading ids with the contents), all three in the order the page builds them,
// and the highlighting the page already did, for scale. The steps run on a cache miss only.
#include <benchmark/benchmark.h>

#include <string>

#include "internal/helpers/headings/headings.hpp"
#include "internal/helpers/reading_time/reading_time.hpp"
#include "internal/helpers/typography/typography.hpp"
#include "internal/platform/highlight/code_blocks.hpp"
#include "internal/platform/markdown/markdown.hpp"

namespace {

const std::string& LongArticle() {
  static const std::string html = [] {
    std::string md;
    for (int section = 0; section < 40; ++section) {
      md += "## Раздел " + std::to_string(section) + " - \"индексы\" и планы\n\n";
      for (int paragraph = 0; paragraph < 5; ++paragraph) {
        md +=
            "В этом абзаце мы разберём, как сервер выбирает план запроса - и почему "
            "\"составной\" индекс на (a, b) помогает в 1990-2000 случаях из ста... ";
        md +=
            "На практике это видно по `EXPLAIN`, а не по догадкам: от плана зависит всё, "
            "и с этим не поспоришь[^" +
            std::to_string(section) + "].\n\n";
      }
      if (section % 2 == 0) {
        md +=
            "```sql\nSELECT a.id, a.title FROM article a\nWHERE a.is_active = 1 AND "
            "a.publish_time <= NOW()\nORDER BY a.publish_time DESC LIMIT 10;\n```\n\n";
      }
      md += "[^" + std::to_string(section) + "]: Примечание к разделу.\n\n";
    }
    return *platform::markdown::ToHTML(md);
  }();
  return html;
}

void ReadingTime(benchmark::State& state) {
  for (auto _ : state) {
    benchmark::DoNotOptimize(
        blog::reading_time::Minutes(blog::reading_time::CountWords(LongArticle())));
  }
  state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(LongArticle().size()));
}
BENCHMARK(ReadingTime)->Unit(benchmark::kMicrosecond);

void Typography(benchmark::State& state) {
  for (auto _ : state) benchmark::DoNotOptimize(blog::typography::Set(LongArticle()));
  state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(LongArticle().size()));
}
BENCHMARK(Typography)->Unit(benchmark::kMicrosecond);

void HeadingsAndContents(benchmark::State& state) {
  for (auto _ : state) benchmark::DoNotOptimize(blog::headings::LinkHeadings(LongArticle()));
  state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(LongArticle().size()));
}
BENCHMARK(HeadingsAndContents)->Unit(benchmark::kMicrosecond);

void AllThreeSteps(benchmark::State& state) {
  for (auto _ : state) {
    benchmark::DoNotOptimize(
        blog::reading_time::Minutes(blog::reading_time::CountWords(LongArticle())));
    const std::string set = blog::typography::Set(LongArticle());
    benchmark::DoNotOptimize(blog::headings::LinkHeadings(set));
  }
}
BENCHMARK(AllThreeSteps)->Unit(benchmark::kMicrosecond);

void HighlightForScale(benchmark::State& state) {
  platform::highlight::BlockCache cache;
  for (auto _ : state) {
    benchmark::DoNotOptimize(
        platform::highlight::CodeBlocks(LongArticle(), platform::highlight::Bounds{}, cache));
  }
}
BENCHMARK(HighlightForScale)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
