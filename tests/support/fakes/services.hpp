/*
 * Gathers fakes that share one journal and hands them out as the service structs the write code
 * takes, with Commit() supplying the common part of the other three.
 */
#pragma once

#include "internal/services/writes/services.hpp"
#include "tests/support/env/fake_env.hpp"
#include "tests/support/fakes/audit.hpp"
#include "tests/support/fakes/cache.hpp"
#include "tests/support/fakes/repositories.hpp"
#include "tests/support/fakes/transactions.hpp"

namespace test_support {

// Every service an admin write or page can ask for, faked over one journal.
struct Fakes {
  // Declared first, so it is built before the fakes that are given a reference to it and destroyed
  // after them.
  Journal journal;
  FakeEnv env;
  FakeTransactions transactions{journal};
  FakeAudit audit{journal};
  FakeGeneration generation{journal};
  FakeCache cache{journal};
  FakeArticles articles{journal};
  FakeTags tags{journal};
  FakeLinks links{journal};
  FakeMarkdown markdown{journal};
  FakeSearch search{journal};
  FakeMedia media{journal};
  FakeRevisions revisions{journal};
  FakeSeries series{journal};
  FakeReading reading{journal};
  FakePictures pictures{journal};

  blog::writes::CommitServices Commit() { return {transactions, audit, generation, cache, env}; }
  blog::writes::ArticleServices Articles() {
    // The values go by position; the last is passed as null, with no fake behind it.
    return {Commit(), articles, tags, links, markdown, search, revisions, series, reading, nullptr};
  }
  blog::writes::TagServices Tags() { return {Commit(), tags}; }
  blog::writes::MediaServices Media() { return {Commit(), media, pictures}; }
};

}  // namespace test_support
