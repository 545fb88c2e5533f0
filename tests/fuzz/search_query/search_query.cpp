// A reader's search query, as the search page reads it: cut and split into stems, turned into
// the full-text terms, and marked in a snippet of a text and of the query itself (as if an
// article held it, HTML included). The terms must hold only prefixed stems with their
// operators, and the snippet no markup but <mark>. Then the query goes through the embedded
// index's whole path (its parse, the other layout, corrections, facets) over the judged set's
// articles, as exactly typed and not: it must answer a page of at most ten results whose
// snippets hold no markup but <mark>.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include <unistd.h>

#include <filesystem>
#include <memory>

#include "internal/platform/words/plain_text.hpp"
#include "internal/services/search/index_search.hpp"
#include "internal/services/search/index_store.hpp"
#include "internal/services/search/query.hpp"
#include "internal/services/search/snippet.hpp"
#include "tests/support/search_judged/judged_set.hpp"

namespace {

// Each term is "+zq<stem>" or "zq<stem>", then "*" or not; a stem holds no blank, quote,
// bracket or operator sign.
void CheckTerms(const std::string& terms, bool required) {
  std::size_t at = 0;
  while (at < terms.size()) {
    std::size_t end = terms.find(' ', at);
    if (end == std::string::npos) end = terms.size();
    std::string_view term(terms.data() + at, end - at);
    if (required && !term.starts_with('+')) std::abort();
    if (term.starts_with('+')) term.remove_prefix(1);
    if (!term.starts_with("zq") || term.size() <= 2) std::abort();
    term.remove_prefix(2);
    if (term.ends_with('*')) term.remove_suffix(1);
    for (char c : term) {
      if (std::string_view("+-<>()~*\"@'\\;%").find(c) != std::string_view::npos) std::abort();
    }
    at = end + 1;
  }
}

void CheckMarkup(std::string html) {
  for (const std::string_view tag : {std::string_view("<mark>"), std::string_view("</mark>")}) {
    for (auto at = html.find(tag); at != std::string::npos; at = html.find(tag, at))
      html.erase(at, tag.size());
  }
  if (html.find_first_of("<>\"") != std::string::npos) std::abort();
}

// The judged set's index, built once in a directory of this process's own.
struct JudgedIndex {
  std::shared_ptr<blog::ISearchRepository> repository = test_support::judged::Repository();
  std::string dir;
  std::unique_ptr<blog::search::IndexStore> store;

  JudgedIndex() {
    const char* tmp = std::getenv("TMPDIR");
    dir = std::string(tmp ? tmp : "/tmp") + "/fuzz-search-" + std::to_string(::getpid());
    store = std::make_unique<blog::search::IndexStore>(dir, repository);
    store->Prepare(platform::Context{}, {});
    if (!store->Current()) std::abort();
  }
  ~JudgedIndex() {
    store.reset();
    std::error_code ignored;
    std::filesystem::remove_all(dir, ignored);
  }
};

void CheckIndexPath(const blog::search::Query& q) {
  static JudgedIndex judged;
  for (const bool asTyped : {false, true}) {
    auto page =
        blog::search::FindInIndex(*judged.repository, platform::Context{}, *judged.store->Current(),
                                  {.Text = q.text,
                                   .Stems = q.stems,
                                   .TagURL = "tag-1",
                                   .AsTyped = asTyped,
                                   .Offset = 0,
                                   .Limit = 10});
    if (!page || page->Results.size() > 10) std::abort();
    for (const auto& r : page->Results) CheckMarkup(r.SnippetHTML);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view raw(reinterpret_cast<const char*>(data), size);
  const blog::search::Query q = blog::search::ParseQuery(raw);
  if (q.stems.size() > blog::search::kMaxQueryWords) std::abort();
  CheckTerms(blog::search::AllWordsTerms(q.stems), true);
  CheckTerms(blog::search::AnyWordTerms(q.stems), false);
  CheckMarkup(blog::search::MakeSnippet("Сбросить кэш базы <данных> & \"пул\"", q.stems).html);
  CheckMarkup(blog::search::MakeSnippet(platform::words::PlainText(raw), q.stems).html);
  CheckIndexPath(q);
  return 0;
}
