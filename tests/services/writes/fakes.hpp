#pragma once

#include "internal/services/writes/services.hpp"
#include "tests/support/env/fake_env.hpp"
#include "tests/support/fakes/cache.hpp"
#include "tests/support/fakes/repositories.hpp"
#include "tests/support/fakes/transactions.hpp"

namespace blog::writes {

// Every service a write sequence can ask for, faked over one journal. The cache starts holding
// a page of each kind (BlindKeys are those a tag on no active article cannot show on).
struct Fakes {
  test_support::Journal journal;
  test_support::FakeEnv env;
  test_support::FakeTransactions transactions{journal};
  test_support::FakeGeneration generation{journal};
  test_support::FakeCache cache{journal};
  test_support::FakeArticles articles{journal};
  test_support::FakeTags tags{journal};
  test_support::FakeLinks links{journal};
  test_support::FakeMarkdown markdown{journal};
  test_support::FakeSearch search{journal};
  test_support::FakeMedia media{journal};

  using Keys = std::set<std::string, std::less<>>;
  static Keys BlindKeys() {
    return {"all-preview-articles", "page:2", "articlego", "feed:", "sitemap"};
  }
  static Keys AllKeys() {
    Keys keys = BlindKeys();
    keys.insert({"taggo", "page-tag:2:go", "feed-tag:go", "part:tags-in-use"});
    return keys;
  }

  Fakes() { cache.keys = AllKeys(); }

  CommitServices Commit() { return {transactions, generation, cache, env}; }
  ArticleServices Articles() { return {Commit(), articles, tags, links, markdown, search}; }
  TagServices Tags() { return {Commit(), tags}; }
  MediaServices Media() { return {Commit(), media}; }
};

}  // namespace blog::writes
