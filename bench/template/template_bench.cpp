// Renders a main page with 30 previews and an article page with a 50 KB body through the
// engine, and the same bytes through hand-written appends with the same escaping, then
// prints how many times slower the engine is and how many allocations a render makes.

#include <benchmark/benchmark.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <new>
#include <set>
#include <string>

#include "internal/platform/template/engine.hpp"

namespace {

// Counts calls of the operator new below, from every thread of the process. It is
// constant-initialized, so allocations made while other globals are being constructed are counted
// correctly too.
std::atomic<long> g_allocations{0};

}  // namespace

// Out of line, so that the compiler does not pair an inlined malloc with a sized delete.
[[gnu::noinline]] void* operator new(std::size_t n) {
  // Relaxed order is enough, because the counter guards no other data.
  g_allocations.fetch_add(1, std::memory_order_relaxed);
  // malloc(0) may return null, which would look like a failure here, so a request for nothing asks
  // for one byte.
  if (void* p = std::malloc(n ? n : 1)) return p;
  throw std::bad_alloc();
}
// Both forms of delete must call free, since the memory comes from malloc. Releases are not
// counted.
[[gnu::noinline]] void operator delete(void* p) noexcept { std::free(p); }
[[gnu::noinline]] void operator delete(void* p, std::size_t) noexcept { std::free(p); }

namespace {

using platform::Value;
using platform::tmpl::Args;

// The page is placed where embed stands. This text and the strings in HandLayoutHead and
// HandLayoutTail must change together: Fixture compares the results byte for byte and ends the
// program when they differ.
const char* kLayout =
    "<!DOCTYPE html><html lang=\"ru\"><head><title>{{ .headTitle }}</title>"
    "{{ with .headDescription }}<meta name=\"description\" content=\"{{ . }}\">{{ end }}"
    "<link rel=\"stylesheet\" href=\"/css/style.css?v={{ version }}\"></head>"
    "<body><main>{{ embed }}</main><footer>© {{ .year }} {{ .headTitle }}</footer></body></html>";
// Inside the range, $.articles reaches back to the data of the whole page, because gridsep needs
// the length of the list as well as the index. HandIndex is the counterpart.
const char* kIndex =
    "<h1>{{ .pageTitle }}</h1><div class=\"row\">{{ range $i, $a := .articles }}"
    "<article><img src=\"{{ $a.Image }}\" alt=\"\"><p class=\"meta\">{{ $a.PublishTime }}</p>"
    "<h2><a href=\"/article/{{ $a.URL }}\">{{ $a.Title }}</a></h2><p>{{ $a.PreviewText }}</p>"
    "</article>{{ if gridsep $i (len $.articles) }}</div><div class=\"row\">{{ end }}{{ end "
    "}}</div>";
// Only Text passes through noescape, as it is ready HTML; the other fields are escaped.
// HandArticle does the same by appending its text as it is.
const char* kArticle =
    "<article><h1>{{ .article.Title }}</h1><p class=\"meta\">{{ .article.PublishTime }}</p>"
    "<img src=\"{{ .article.Image }}\" alt=\"\"><div class=\"text\">{{ .article.Text | noescape }}"
    "</div></article><aside>{{ range .sidebarArticles }}<a href=\"/article/{{ .URL }}\">"
    "{{ .Title }}</a>{{ end }}{{ range .sidebarTags }}<a href=\"/tag/{{ .URL }}\">{{ .Tag }}</a>"
    "{{ end }}</aside>";

// ---- the hand-written pages ----

void Html(std::string& out, std::string_view s) {
  // Appends s with five characters replaced by entities and the rest copied byte by byte, so UTF-8
  // text passes through whole: "a & b" becomes "a &amp; b".
  for (char c : s) {
    switch (c) {
      case '&':
        out += "&amp;";
        break;
      case '<':
        out += "&lt;";
        break;
      case '>':
        out += "&gt;";
        break;
      case '"':
        // The quotes use numeric entities because the output has to equal the engine's; &quot;
        // would mean the same to a browser but fail the comparison in Fixture.
        out += "&#34;";
        break;
      case '\'':
        out += "&#39;";
        break;
      default:
        out += c;
    }
  }
}

// A URL path in a double-quoted attribute: percent-encodes what a URL cannot hold, then
// escapes "&" for the attribute. The inputs here have no scheme.
void UrlPath(std::string& out, std::string_view s) {
  static const char* hex = "0123456789ABCDEF";
  for (char ch : s) {
    // A byte of UTF-8 text can be negative as a plain char, which isalnum does not accept and
    // which would give a wrong index into hex.
    auto c = static_cast<unsigned char>(ch);
    // "%" is among the characters kept, so an escape already in the path, such as %20, is not
    // encoded twice.
    if (std::isalnum(c) ||
        std::string_view("-._~:/?#[]@!$*+,;=%").find(ch) != std::string_view::npos) {
      out += ch;
    } else if (c == '&') {
      out += "&amp;";
    } else {
      out += '%';
      // The high four bits give the first digit and the low four the second: a space is 0x20, so
      // the digits are hex[2] and hex[0] and the result is %20.
      out += hex[c >> 4];
      out += hex[c & 15];
    }
  }
}

// The source for both sides: the hand-written pages read it directly, the engine through
// PreviewValue.
struct Preview {
  std::string url, title, time, preview, image;
};

// Leaves out the description tag when the text is empty, as the "with" block in kLayout does.
void HandLayoutHead(std::string& out, const std::string& description) {
  out += "<!DOCTYPE html><html lang=\"ru\"><head><title>";
  Html(out, "Блог о коде & данных");
  out += "</title>";
  if (!description.empty()) {
    out += "<meta name=\"description\" content=\"";
    Html(out, description);
    out += "\">";
  }
  out += "<link rel=\"stylesheet\" href=\"/css/style.css?v=";
  out += "1.4.2";
  out += "\"></head><body><main>";
}

void HandLayoutTail(std::string& out) {
  out += "</main><footer>© 2026 ";
  Html(out, "Блог о коде & данных");
  out += "</footer></body></html>";
}

// Appends to out without clearing it, as HandArticle does; Run empties the buffer between renders.
void HandIndex(std::string& out, const std::vector<Preview>& articles) {
  HandLayoutHead(out, "список статей");
  out += "<h1>";
  Html(out, "Список статей");
  out += "</h1><div class=\"row\">";
  for (std::size_t i = 0; i < articles.size(); ++i) {
    const Preview& a = articles[i];
    out += "<article><img src=\"";
    UrlPath(out, a.image);
    out += "\" alt=\"\"><p class=\"meta\">";
    Html(out, a.time);
    out += "</p><h2><a href=\"/article/";
    UrlPath(out, a.url);
    out += "\">";
    Html(out, a.title);
    out += "</a></h2><p>";
    Html(out, a.preview);
    out += "</p></article>";
    // The same rule as gridsep: a new row after every third article, except after the last. With
    // 30 articles the break comes after 3, 6 and so on up to 27, which is 9 breaks and 10 rows.
    if ((i + 1) % 3 == 0 && articles.size() != i + 1) out += "</div><div class=\"row\">";
  }
  out += "</div>";
  HandLayoutTail(out);
}

void HandArticle(std::string& out, const Preview& a, const std::string& text,
                 const std::vector<Preview>& sidebar,
                 const std::vector<std::pair<std::string, std::string>>& tags) {
  HandLayoutHead(out, "описание статьи");
  out += "<article><h1>";
  Html(out, a.title);
  out += "</h1><p class=\"meta\">";
  Html(out, a.time);
  out += "</p><img src=\"";
  UrlPath(out, a.image);
  out += "\" alt=\"\"><div class=\"text\">";
  // Appended unescaped, so the 50 KB body costs one copy here, and the benchmark shows what the
  // engine adds to that.
  out += text;
  out += "</div></article><aside>";
  for (const Preview& p : sidebar) {
    out += "<a href=\"/article/";
    UrlPath(out, p.url);
    out += "\">";
    Html(out, p.title);
    out += "</a>";
  }
  for (const auto& [url, tag] : tags) {
    out += "<a href=\"/tag/";
    UrlPath(out, url);
    out += "\">";
    Html(out, tag);
    out += "</a>";
  }
  out += "</aside>";
  HandLayoutTail(out);
}

// ---- the data ----

std::vector<Preview> Previews(int n) {
  // The titles contain "&" and the previews contain quotes, so that escaping has real work to do.
  // The day stays within 1 to 28: i = 27 gives 28, and i = 28 gives 1 again.
  std::vector<Preview> out;
  for (int i = 0; i < n; ++i) {
    out.push_back(
        {"zametka-" + std::to_string(i), "Заметка №" + std::to_string(i) + ": пулы & очереди",
         std::to_string(i % 28 + 1) + " марта 2026",
         "Как устроены пулы соединений, почему \"ленивые\" очереди быстрее и что с этим делать.",
         "/img/cover-" + std::to_string(i) + ".svg"});
  }
  return out;
}

// The field names must match those in the templates, such as $a.PublishTime in kIndex. The
// templates here do not read ID.
Value PreviewValue(const Preview& p, int id) {
  return Value::Record("ArticlePreviewDTO", {{"ID", id},
                                             {"URL", p.url},
                                             {"Title", p.title},
                                             {"PublishTime", p.time},
                                             {"PreviewText", p.preview},
                                             {"Image", p.image}});
}

std::string Body() {
  std::string text;
  // Stops after the first paragraph that brings the text to 51200 bytes or more, so the body is
  // slightly longer than 50 KB and always the same.
  for (int i = 0; text.size() < 50 * 1024; ++i) {
    text += "<p>Абзац " + std::to_string(i) +
            ": <code>std::vector&lt;int&gt;</code> растёт геометрически, <b>амортизированно</b> "
            "O(1).</p>\n";
  }
  return text;
}

// Holds the engine and the data for both ways of rendering. The members with initializers are
// ready before the constructor body runs, which then registers the functions, loads the templates,
// builds the values and checks both pages.
struct Fixture {
  platform::tmpl::Engine engine{"", ".html"};
  std::vector<Preview> previews = Previews(30);
  std::vector<Preview> sidebar = Previews(3);
  std::vector<std::pair<std::string, std::string>> tags = {
      {"cpp", "C++"}, {"db", "Базы данных"}, {"net", "Сети"}};
  std::string body = Body();
  Value indexData, articleData;

  Fixture() {
    engine.AddMarkupFunc("noescape");
    // Must return the same version text that HandLayoutHead writes.
    engine.AddFunc("version", [](Args) -> platform::Result<Value> { return Value("1.4.2"); });
    engine.AddFunc("gridsep", [](Args a) -> platform::Result<Value> {
      // The arguments are the index, counted from 0, and the length of the list. Index 2 of 30
      // gives next = 3 and true; index 29 gives next = 30, which equals the length, so no empty
      // row is opened.
      const std::int64_t next = a[0]->AsInt() + 1;
      return Value(next % 3 == 0 && a[1]->AsInt() != next);
    });
    // An Error converts to true when it holds a failure. Without templates nothing can be
    // measured, so the program ends.
    if (platform::Error e =
            engine.LoadTexts({{"_layout", kLayout}, {"index", kIndex}, {"article", kArticle}})) {
      std::fprintf(stderr, "load: %s\n", e.Text().c_str());
      std::exit(1);
    }
    Value::List list;
    for (std::size_t i = 0; i < previews.size(); ++i)
      list.push_back(PreviewValue(previews[i], static_cast<int>(i)));
    indexData = Value::Map{{"headTitle", "Блог о коде & данных"},
                           {"headDescription", "список статей"},
                           {"pageTitle", "Список статей"},
                           {"year", 2026},
                           {"articles", Value(list)}};
    Value::List side;
    for (std::size_t i = 0; i < sidebar.size(); ++i)
      side.push_back(PreviewValue(sidebar[i], static_cast<int>(i)));
    Value::List tagList;
    for (std::size_t i = 0; i < tags.size(); ++i) {
      tagList.push_back(Value::Record(
          "TagDTO",
          {{"ID", static_cast<int>(i)}, {"URL", tags[i].first}, {"Tag", tags[i].second}}));
    }
    Value article = Value::Record("ArticleDTO", {{"Title", previews[0].title},
                                                 {"PublishTime", previews[0].time},
                                                 {"Image", previews[0].image},
                                                 {"Text", body}});
    articleData = Value::Map{{"headTitle", "Блог о коде & данных"},
                             {"headDescription", "описание статьи"},
                             {"year", 2026},
                             {"article", article},
                             {"sidebarArticles", Value(side)},
                             {"sidebarTags", Value(tagList)}};
    // Checked before any timing, since the ratio means something only when both sides produce the
    // same bytes.
    Check("index", indexData, [&](std::string& out) { HandIndex(out, previews); });
    Check("article", articleData,
          [&](std::string& out) { HandArticle(out, previews[0], body, sidebar, tags); });
  }

  // Renders the page through the engine and by hand into two strings and exits with status 1 if
  // the engine fails or the strings differ.
  template <class F>
  void Check(const char* page, const Value& data, F hand) {
    std::string a, b;
    if (platform::Error e = engine.Render(a, page, data, "_layout")) {
      std::fprintf(stderr, "render %s: %s\n", page, e.Text().c_str());
      std::exit(1);
    }
    hand(b);
    if (a != b) {
      // Only the first 2000 bytes of each page are printed, as an article page is over 50 KB.
      std::fprintf(stderr, "%s: the engine and the hand-written page differ\n%s\n----\n%s\n", page,
                   a.substr(0, 2000).c_str(), b.substr(0, 2000).c_str());
      std::exit(1);
    }
  }
};

// The one Fixture, built on the first call and shared by all benchmarks.
Fixture& F() {
  static Fixture f;
  return f;
}

// The timed loop that all four benchmarks share. The render callback must append to the string it
// is given, and must write the same number of bytes each time.
template <class Render>
void Run(benchmark::State& state, Render render) {
  std::string out;
  render(out);  // grow the buffer once, as a reused response buffer would be
  long allocations = 0;
  for (auto _ : state) {
    out.clear();
    // The counter is read right before and after the render, so allocations made by the benchmark
    // library between iterations stay out. It covers the whole process, so the figure holds for a
    // single benchmark thread, as registered below.
    long before = g_allocations.load(std::memory_order_relaxed);
    render(out);
    allocations += g_allocations.load(std::memory_order_relaxed) - before;
    benchmark::DoNotOptimize(out.data());
  }
  // The average over the iterations; the first render, which grows the buffer, is not included.
  state.counters["allocs/render"] = benchmark::Counter(static_cast<double>(allocations) /
                                                       static_cast<double>(state.iterations()));
  // out still holds the last page, and each page has the same size, so size times iterations is
  // the total.
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * out.size()));
}

void BM_IndexEngine(benchmark::State& s) {
  // The error is dropped because Fixture has already rendered this page with the same data and
  // would have ended the program on a failure.
  Run(s, [](std::string& out) { (void)F().engine.Render(out, "index", F().indexData, "_layout"); });
}
void BM_IndexHand(benchmark::State& s) {
  Run(s, [](std::string& out) { HandIndex(out, F().previews); });
}
void BM_ArticleEngine(benchmark::State& s) {
  Run(s, [](std::string& out) {
    (void)F().engine.Render(out, "article", F().articleData, "_layout");
  });
}
void BM_ArticleHand(benchmark::State& s) {
  Run(s,
      [](std::string& out) { HandArticle(out, F().previews[0], F().body, F().sidebar, F().tags); });
}
BENCHMARK(BM_IndexEngine);
BENCHMARK(BM_IndexHand);
BENCHMARK(BM_ArticleEngine);
BENCHMARK(BM_ArticleHand);

// Keeps each benchmark's time per iteration (the median when repeated) so that the ratios
// can be printed at the end.
class RatioReporter : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run>& runs) override {
    for (const Run& r : runs) {
      // The bare function name, without suffixes for repetitions or aggregates, so that Ratios can
      // find it as "BM_IndexEngine".
      const std::string& name = r.run_name.function_name;
      // A median is always stored and marks its name, after which plain runs no longer replace it.
      // Without repetitions there is no median, and the time of the plain run stays. Other
      // aggregates, such as the mean, are skipped.
      if (r.run_type == Run::RT_Aggregate ? r.aggregate_name == "median"
                                          : !medians_.contains(name)) {
        times_[name] = r.GetAdjustedRealTime();
        if (r.run_type == Run::RT_Aggregate) medians_.insert(name);
      }
    }
    ConsoleReporter::ReportRuns(runs);
  }
  // Must be called after the benchmarks have run, since it reads the times that ReportRuns
  // collected. Both benchmarks of a page use the same time unit, so it cancels out: 30 against 20
  // prints 1.50.
  void Ratios() const {
    for (const char* page : {"Index", "Article"}) {
      auto engine = times_.find(std::string("BM_") + page + "Engine");
      auto hand = times_.find(std::string("BM_") + page + "Hand");
      // A command-line filter may have left out one of the pair, and then there is no ratio to
      // print.
      if (engine == times_.end() || hand == times_.end() || hand->second <= 0) continue;
      std::printf("%s page: engine / hand-written = %.2f (goal: within 2)\n", page,
                  engine->second / hand->second);
    }
  }

 private:
  std::map<std::string, double> times_;
  std::set<std::string> medians_;
};

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  // Builds the Fixture now, so that its set-up falls outside the measurements and a mismatch
  // between pages ends the program before any benchmark starts.
  F();
  RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  reporter.Ratios();
  benchmark::Shutdown();
  return 0;
}
