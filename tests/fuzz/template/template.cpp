// Template text, loaded (lexer, parser, escaping analysis) and rendered with hostile data. The
// input holds up to three templates separated by NUL bytes: the layout, the page it embeds
// and a partial named "part"; an input without NUL is a page inside "{{ embed }}".
#include <cstddef>
#include <cstdint>
#include <ctime>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "internal/platform/template/datetime.hpp"
#include "internal/platform/template/engine.hpp"

namespace {

using platform::Error;
using platform::Fail;
using platform::Result;
using platform::Value;
using platform::tmpl::Args;

// Builds the root value every run renders. The entries put awkward content in reach of any context
// a template can choose: text that closes script and style elements, a script URL with mixed case
// and a tab, the smallest 64-bit integer, an empty list, nested records, and markup already marked
// as HTML.
Value Data() {
  std::tm t{};
  t.tm_year = 2021 - 1900;
  // Months in std::tm count from zero and years from 1900, so these fields mean 5 March 2021.
  t.tm_mon = 2;
  t.tm_mday = 5;
  Value::List tags = {Value::Record("TagDTO", {{"ID", 3}, {"URL", "c++"}, {"Tag", "<C++>"}}),
                      Value::Record("TagDTO", {{"ID", 5}, {"URL", "javascript:x"}, {"Tag", "БД"}})};
  return Value::Map{
      {"v", "</script><script>alert(1)//\"'`${x}</style>\n-->"},
      {"url", " JaVa\tScRiPt:alert(1)"},
      {"title", "Привет & <b>"},
      {"count", 3},
      {"big", INT64_MIN},
      {"yes", true},
      {"tags", Value(tags)},
      {"none", Value::List{}},
      {"map", Value::Map{{"b", 2}, {"a", "x"}}},
      {"form",
       Value::Record("ArticleForm", {{"Title", "t"}, {"ActiveTags", Value::Map{{"5", true}}}})},
      {"when", platform::tmpl::DateTime(t)},
      {"markup", Value::Html("<b onclick=\"x\">x</b>")},
  };
}

// The site's functions, with fixed results.
void AddFunctions(platform::tmpl::Engine& engine) {
  engine.AddMarkupFunc("noescape");
  engine.AddFunc("now", [](Args) -> Result<Value> {
    std::tm t{};
    t.tm_year = 2026 - 1900;
    return platform::tmpl::DateTime(t);
  });
  engine.AddFunc("gridsep", [](Args args) -> Result<Value> {
    if (args.size() != 2 || args[0]->kind() != Value::Kind::Int) return Fail(Error("gridsep"));
    // True for the last index in each group of three when counting from zero: 2, 5 and 8 give
    // true, 3 gives false. The check above keeps AsInt away from values of another kind.
    return Value(args[0]->AsInt() % 3 == 2);
  });
  engine.AddFunc("version", [](Args) -> Result<Value> { return Value("1.0"); });
  engine.AddFunc("ga", [](Args) -> Result<Value> { return Value(true); });
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  // Built on the first call and shared by later ones, so it is const and a run can't change what
  // the next one sees.
  static const Value kData = Data();
  std::string_view input(reinterpret_cast<const char*>(data), size);
  std::vector<std::string> pieces;
  // The condition also stores the position of the NUL. Splitting stops after two pieces, so the
  // rest is taken whole, further NULs included: "a\0b\0c\0d" gives "a", "b" and "c\0d".
  for (std::size_t nul; pieces.size() < 2 && (nul = input.find('\0')) != input.npos;) {
    pieces.emplace_back(input.substr(0, nul));
    input.remove_prefix(nul + 1);
  }
  pieces.emplace_back(input);
  std::vector<std::pair<std::string, std::string>> templates;
  if (pieces.size() == 1) {
    templates = {{"layout", "{{ embed }}"}, {"page", pieces[0]}};
  } else {
    templates = {{"layout", pieces[0]}, {"page", pieces[1]}};
    if (pieces.size() == 3) templates.emplace_back("part", pieces[2]);
  }
  platform::tmpl::Engine engine("", ".html");
  AddFunctions(engine);
  // A true result is a load error. Most mutated texts may end here, which is a normal outcome, so
  // the run returns without rendering.
  if (engine.LoadTexts(templates)) return 0;
  std::string out;
  (void)engine.Render(out, "page", kData, "layout");
  return 0;
}
