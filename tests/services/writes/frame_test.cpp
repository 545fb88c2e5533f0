// The frame every admin write runs in: its steps in one transaction, the cache emptied after the
// COMMIT and only then, by how far the change reaches.
#include <gtest/gtest.h>

#include <algorithm>

#include "tests/services/writes/sequences.hpp"

namespace blog::writes {
namespace {

// The events of the transaction's body, as the sequence gives them when nothing fails.
std::vector<std::string> Steps(const Sequence& sequence) {
  const auto begin = std::ranges::find(sequence.journal, "BEGIN");
  const auto commit = std::ranges::find(sequence.journal, "COMMIT");
  return {begin + 1, commit};
}

bool FlushedAny(const Fakes& f) {
  return std::ranges::any_of(f.journal.events,
                             [](const std::string& e) { return e.starts_with("cache."); });
}

TEST(WriteSequences, RunInOneTransactionAndEmptyTheCacheAfterTheCommit) {
  for (const Sequence& sequence : Sequences()) {
    SCOPED_TRACE(sequence.name);
    Fakes f;
    sequence.setup(f);
    auto saved = sequence.run(f);
    ASSERT_TRUE(saved) << saved.error().Text();
    EXPECT_EQ(*saved, Messages{});
    EXPECT_EQ(f.journal.events, sequence.journal);
    EXPECT_EQ(f.cache.keys, sequence.keptKeys);
  }
}

// Whichever step fails, the ones after it do not run, the transaction is rolled back, the
// generation is not bumped, the cache keeps every page and the step's error is returned. A
// COMMIT that fails with an answer is no different.
TEST(WriteSequences, AFailedStepRollsBackAndEmptiesNothing) {
  const platform::Error failure("Error 1213: Deadlock found");
  for (const Sequence& sequence : Sequences()) {
    std::vector<std::string> failing = Steps(sequence);
    failing.push_back("COMMIT");
    for (const std::string& event : failing) {
      const std::string step = event.substr(0, event.find(' '));
      SCOPED_TRACE(std::string(sequence.name) + ", failing at " + step);
      Fakes f;
      sequence.setup(f);
      f.journal.failures.emplace(step, failure);
      auto saved = sequence.run(f);
      ASSERT_FALSE(saved);
      EXPECT_TRUE(saved.error().Is(failure)) << saved.error().Text();

      const auto at = std::ranges::find(f.journal.events, event);
      ASSERT_TRUE(at != f.journal.events.end()) << "did not run: " << event;
      const std::vector<std::string> after(at + 1, f.journal.events.end());
      EXPECT_EQ(after, step == "COMMIT" ? std::vector<std::string>{}
                                        : std::vector<std::string>{"ROLLBACK"});
      EXPECT_FALSE(FlushedAny(f));
      EXPECT_EQ(f.cache.keys, Fakes::AllKeys());
    }
  }
}

// A COMMIT sent whose answer was lost may have stored the change: the cache is emptied as
// after a commit, and the save says it may have been written (under its URL field for a form,
// as the error otherwise).
TEST(WriteSequences, ALostCommitEmptiesTheCacheAndSaysTheSaveMayHaveBeenWritten) {
  for (const Sequence& sequence : Sequences()) {
    SCOPED_TRACE(sequence.name);
    Fakes f;
    sequence.setup(f);
    f.transactions.commitLost = true;
    auto saved = sequence.run(f);
    EXPECT_EQ(f.journal.events, sequence.journal);
    EXPECT_EQ(f.cache.keys, sequence.keptKeys);
    if (sequence.urlField.empty()) {
      ASSERT_FALSE(saved);
      EXPECT_TRUE(saved.error().Is(ErrCommitUnknown())) << saved.error().Text();
    } else {
      ASSERT_TRUE(saved) << saved.error().Text();
      EXPECT_EQ(*saved,
                (Messages{{std::string(sequence.urlField), std::string(kMayHaveBeenWritten)}}));
    }
  }
}

}  // namespace
}  // namespace blog::writes
