#pragma once

#include "internal/interfaces/cache_generation.hpp"
#include "internal/interfaces/transactions.hpp"
#include "tests/support/fakes/journal.hpp"

namespace test_support {

// A transaction as the database runs one, seen from outside: "BEGIN", the body's steps, then
// "COMMIT" when the body returned no error and "ROLLBACK" when it did. A failure set for
// "COMMIT" is returned after it; with `commitLost` the COMMIT is sent and its answer lost.
struct FakeTransactions : blog::ITransactions {
  Journal& journal;
  bool commitLost = false;

  explicit FakeTransactions(Journal& j) : journal(j) {}

  platform::Error InTransaction(
      const platform::Context& ctx,
      const std::function<platform::Error(const platform::Context&)>& body) override {
    journal.Record("BEGIN");
    if (platform::Error err = body(ctx)) {
      journal.Record("ROLLBACK");
      return err;
    }
    if (platform::Error err = journal.Record("COMMIT")) return err;
    if (commitLost) return blog::ErrCommitUnknown();
    return {};
  }
};

struct FakeGeneration : blog::ICacheGeneration {
  Journal& journal;
  explicit FakeGeneration(Journal& j) : journal(j) {}
  platform::Error Bump(const platform::Context&) override {
    return journal.Record("generation.Bump");
  }
  platform::Result<std::uint64_t> Read(const platform::Context&) override {
    return platform::Fail(NotFaked());
  }
};

}  // namespace test_support
