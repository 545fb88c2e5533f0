#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <future>
#include <string>
#include <thread>
#include <vector>

#include "tests/platform/mysql/pool_fixture.hpp"

namespace platform::mysql {
namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;

class TransactionTest : public EitherPoolTest {
 protected:
  void SetUp() override {
    EitherPoolTest::SetUp();
    if (IsSkipped() || HasFatalFailure()) return;
    ASSERT_EQ("", db_->Exec("CREATE TABLE t (id INT PRIMARY KEY) ENGINE = InnoDB"));
  }

  std::vector<std::string> Ids() {
    std::vector<std::string> ids;
    for (const auto& row : db_->Query("SELECT id FROM t ORDER BY id"))
      ids.push_back(row[0].value_or(""));
    return ids;
  }

  Error Insert(const Context& ctx, int id) {
    auto r = pool_->Exec(ctx, "INSERT INTO t VALUES (?)", {id});
    return r ? Error{} : r.error();
  }

  // What the pooled connection that served the transaction reports about itself.
  std::string SessionState() {
    auto state =
        pool_->QueryOne<std::string>(ctx_, "SELECT CONCAT(@@autocommit, '/', @@in_transaction)", {},
                                     [](const Row& row, std::string& v) { return row.Scan(v); });
    return state ? *state : state.error().Text();
  }
};

TEST_P(TransactionTest, StatementsShareOneConnectionAndCommitTogether) {
  std::vector<std::string> sessions;
  Error err = pool_->InTransaction(ctx_, [&](const Context& tx) {
    for (int id : {1, 2}) {
      if (Error e = Insert(tx, id)) return e;
      auto session =
          pool_->QueryOne<std::string>(tx, "SELECT CONNECTION_ID() FROM DUAL WHERE ? = 1", {1},
                                       [](const Row& row, std::string& v) { return row.Scan(v); });
      if (!session) return session.error();
      sessions.push_back(*session);
    }
    // Outside the transaction nothing of it shows before the commit.
    EXPECT_THAT(Ids(), ElementsAre());
    return Error{};
  });
  ASSERT_FALSE(err) << err.Text();
  ASSERT_EQ(sessions.size(), 2u);
  EXPECT_EQ(sessions[0], sessions[1]);
  EXPECT_THAT(Ids(), ElementsAre("1", "2"));
  EXPECT_EQ(pool_->IdleCount(), 1u);
  EXPECT_EQ(SessionState(), "ON/0");
}

// Whatever fails, nothing of the transaction stays, its error is the one returned, and the
// connection goes back to the pool out of any transaction.
TEST_P(TransactionTest, AnyFailureRollsEverythingBack) {
  const Error mine("refused by the caller");
  struct Case {
    std::string name;
    std::function<Error(const Context&)> body;
    std::string want;
  };
  const std::vector<Case> cases = {
      {"the body's own error",
       [&](const Context& tx) {
         if (Error e = Insert(tx, 1)) return e;
         return mine;
       },
       "refused by the caller"},
      {"a refused statement the body returns",
       [&](const Context& tx) {
         if (Error e = Insert(tx, 1)) return e;
         return Insert(tx, 1);
       },
       "Error 1062: Duplicate entry '1' for key 'PRIMARY'"},
      {"a refused statement the body lets pass, and the ones after it",
       [&](const Context& tx) {
         (void)Insert(tx, 1);
         (void)Insert(tx, 1);
         EXPECT_EQ(Insert(tx, 2).Text(), "Error 1062: Duplicate entry '1' for key 'PRIMARY'");
         return Error{};
       },
       "Error 1062: Duplicate entry '1' for key 'PRIMARY'"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(pool_->InTransaction(ctx_, c.body).Text(), c.want);
    EXPECT_THAT(Ids(), ElementsAre());
    EXPECT_EQ(pool_->IdleCount(), 1u);
    EXPECT_EQ(SessionState(), "ON/0");
  }
}

// The server rolls back the transaction of a connection that is gone; the client must not
// carry on with the later statements on another connection, where they would commit alone.
TEST_P(TransactionTest, ALostConnectionFailsTheTransactionAndIsNeverRetried) {
  ::testing::internal::CaptureStderr();
  Error err = pool_->InTransaction(ctx_, [&](const Context& tx) {
    if (Error e = Insert(tx, 1)) return e;
    EXPECT_EQ(db_->KillClientConnections(), 1);
    AwaitSessions(0);
    EXPECT_TRUE(Insert(tx, 2).Is(ErrInvalidConnection()));
    return Insert(tx, 3);
  });
  (void)::testing::internal::GetCapturedStderr();
  EXPECT_TRUE(err.Is(ErrInvalidConnection())) << err.Text();
  EXPECT_THAT(Ids(), ElementsAre());
  EXPECT_EQ(pool_->IdleCount(), 0u);
  ASSERT_FALSE(Insert(ctx_, 4));
  EXPECT_THAT(Ids(), ElementsAre("4"));
}

TEST_P(TransactionTest, ATransactionCannotBeginInsideAnother) {
  Error inner;
  Error outer = pool_->InTransaction(ctx_, [&](const Context& tx) {
    inner = pool_->InTransaction(tx, [](const Context&) { return Error{}; });
    return Error{};
  });
  EXPECT_THAT(inner.Text(), HasSubstr("inside another"));
  EXPECT_FALSE(outer);
}

// Two transactions take two rows in opposite orders: the server rolls one of them back to
// break the deadlock, and that one runs again, from BEGIN, once the other has committed.
TEST_P(TransactionTest, ADeadlockedTransactionRunsAgainAndBothCommit) {
  ASSERT_EQ("", db_->Exec("CREATE TABLE c (id INT PRIMARY KEY, n INT NOT NULL) ENGINE = InnoDB"));
  ASSERT_EQ("", db_->Exec("INSERT INTO c VALUES (1, 0), (2, 0)"));
  std::promise<void> holding[2];
  std::shared_future<void> holds[2] = {holding[0].get_future().share(),
                                       holding[1].get_future().share()};
  std::atomic<int> runs{0};
  auto bump = [&](const Context& tx, int id) {
    auto done = pool_->Exec(tx, "UPDATE c SET n = n + 1 WHERE id = ?", {id});
    return done ? Error{} : done.error();
  };
  auto both = [&](int self, int first, int second) {
    bool met = false;
    return pool_->InTransaction(ctx_, [&](const Context& tx) -> Error {
      runs.fetch_add(1);
      if (Error e = bump(tx, first)) return e;
      if (!met) {
        // Each holds its first row before either asks for its second.
        met = true;
        holding[self].set_value();
        if (holds[1 - self].wait_for(std::chrono::seconds(10)) != std::future_status::ready)
          return Error("the other transaction did not take its first row");
      }
      return bump(tx, second);
    });
  };
  Error one, two;
  {
    std::jthread a([&] { one = both(0, 1, 2); });
    std::jthread b([&] { two = both(1, 2, 1); });
  }
  EXPECT_FALSE(one) << one.Text();
  EXPECT_FALSE(two) << two.Text();
  EXPECT_EQ(runs.load(), 3);
  // Each counted once on each row: nothing of the rolled-back run stayed.
  std::vector<std::string> counts;
  for (const auto& row : db_->Query("SELECT n FROM c ORDER BY id"))
    counts.push_back(row[0].value_or(""));
  EXPECT_THAT(counts, ElementsAre("2", "2"));
}

BLOG_POOL_TEST_SUITE(TransactionTest);

}  // namespace
}  // namespace platform::mysql
