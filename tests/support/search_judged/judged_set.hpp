#pragma once

// A judged set for search quality: about thirty short Russian technical articles with their
// tags, and queries each with the article a reader means. `only` marks a query for which no
// other article could be meant (it must come first); the others must be in the top three.

#include <memory>
#include <string>
#include <vector>

#include "internal/interfaces/search.hpp"

namespace test_support::judged {

struct Article {
  std::string url;
  std::string title;
  std::vector<std::string> tags;
  std::string text;  // HTML
};

struct Judgement {
  std::string query;
  std::string meant;  // the url of the article meant
  bool only = true;
};

const std::vector<Article>& Articles();
const std::vector<Judgement>& Judgements();

// The articles as a search repository in memory: articles get ids 1, 2, ... in order, every
// one active, tags get ids in order of first use. No change log: an index built from it is
// complete. DatabaseName() gives `databaseName`.
std::shared_ptr<blog::ISearchRepository> Repository(std::string databaseName = "judged");

// The rank (1-based) of the meant article among the urls, 0 when absent.
std::size_t RankOf(const std::vector<std::string>& urls, const std::string& meant);

}  // namespace test_support::judged
