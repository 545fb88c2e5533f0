// The judged set through the search as the page runs it: each query's rank of the article
// meant, then the mean reciprocal rank and recall@10 over the set, and how long the queries
// took.
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "internal/services/search/index_search.hpp"
#include "internal/services/search/index_store.hpp"
#include "internal/services/search/query.hpp"
#include "tests/support/search_judged/judged_set.hpp"

int main() {
  namespace judged = test_support::judged;
  // The process id keeps runs at the same time out of each other's index folder.
  const std::string dir = (std::filesystem::temp_directory_path() /
                           ("search-judged-" + std::to_string(::getpid())))
                              .string();
  auto repository = judged::Repository();
  double reciprocal = 0;
  int found = 0;
  std::chrono::nanoseconds spent{0};
  {
    // The store lives in this inner scope so that it is destroyed before the folder under it is
    // removed below.
    blog::search::IndexStore store(dir, repository);
    // The index has to be prepared before Current is asked for it; without one there is nothing to
    // measure, and the program ends with status 1.
    store.Prepare(platform::Context{}, {});
    const auto index = store.Current();
    if (!index) return 1;
    for (const judged::Judgement& j : judged::Judgements()) {
      const blog::search::Query q = blog::search::ParseQuery(j.query);
      // The clock starts after the query is parsed and stops before the ranking and printing, so
      // only the search itself is counted.
      const auto start = std::chrono::steady_clock::now();
      // The limit of 10 is what makes the figure recall@10: an article in eleventh place is not on
      // the page and counts as missed.
      auto page = blog::search::FindInIndex(*repository, platform::Context{}, *index,
                                            {.Text = q.text,
                                             .Stems = q.stems,
                                             .TagURL = {},
                                             .AsTyped = false,
                                             .Offset = 0,
                                             .Limit = 10});
      spent += std::chrono::steady_clock::now() - start;
      if (!page) return 1;
      std::vector<std::string> urls;
      for (const auto& r : page->Results) urls.push_back(r.Article.URL);
      const std::size_t rank = judged::RankOf(urls, j.meant);
      std::printf("  rank %zu  %s\n", rank, j.query.c_str());
      if (rank > 0) {
        // Rank 1 adds 1, rank 4 adds 0.25, and a miss (rank 0) adds nothing but still counts in
        // the divisor. Three queries with ranks 1, 4 and 0 give an MRR of 1.25 / 3 = 0.417 and a
        // recall of 2 / 3 = 0.667.
        reciprocal += 1.0 / static_cast<double>(rank);
        ++found;
      }
    }
  }
  std::filesystem::remove_all(dir);
  // A double, so that found / n below is not cut to a whole number.
  const double n = static_cast<double>(judged::Judgements().size());
  std::printf("judged set: %zu queries, MRR %.3f, recall@10 %.3f, %.3f ms a query in process\n",
              judged::Judgements().size(), reciprocal / n, found / n,
              std::chrono::duration<double, std::milli>(spent).count() / n);
  return 0;
}
