#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <unistd.h>

#include <array>
#include <string>
#include <vector>

#include "tests/platform/mysql/pool_fixture.hpp"
#include "tests/support/tcp/tcp_table.hpp"

namespace platform::mysql {
namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;

class StatementCacheTest : public PoolTest {
 protected:
  std::size_t StatementCache() const override { return 2; }

  void SetUp() override {
    PoolTest::SetUp();
    if (IsSkipped() || HasFatalFailure()) return;
    ASSERT_EQ("", db_->Exec("CREATE TABLE t (id INT PRIMARY KEY, v LONGTEXT)"));
  }

  // Statements the pooled connection has prepared, and of those how many it still holds, as
  // its session counts them. Asked as plain text, so the asking prepares nothing.
  struct Counts {
    std::int64_t prepared = 0, closed = 0;
    std::int64_t Open() const { return prepared - closed; }
  };
  Counts Session() {
    auto counts = pool_->QueryOne<Counts>(
        ctx_,
        "SELECT (SELECT VARIABLE_VALUE FROM information_schema.SESSION_STATUS WHERE "
        "VARIABLE_NAME = 'Com_stmt_prepare'), (SELECT VARIABLE_VALUE FROM "
        "information_schema.SESSION_STATUS WHERE VARIABLE_NAME = 'Com_stmt_close')",
        {}, [](const Row& row, Counts& c) { return row.Scan(c.prepared, c.closed); });
    EXPECT_TRUE(counts) << counts.error().Text();
    return counts.value_or(Counts{});
  }

  std::string Value(int id) {
    auto v =
        pool_->QueryOne<std::string>(ctx_, "SELECT v FROM t WHERE id = ?", {id},
                                     [](const Row& row, std::string& v) { return row.Scan(v); });
    return v ? *v : v.error().Text();
  }

  Error Insert(int id, std::string_view v) {
    auto done = pool_->Exec(ctx_, "INSERT INTO t (id, v) VALUES (?, ?)", {id, v});
    return done ? Error{} : done.error();
  }
};

TEST_F(StatementCacheTest, AStatementIsPreparedOncePerConnectionAndGivesTheSameResults) {
  // A value long enough to go in pieces, then short ones: no piece of one execution may linger
  // into the next.
  const std::string long_value(200 * 1024, 'x');
  ASSERT_FALSE(Insert(1, long_value));
  ASSERT_FALSE(Insert(2, "второй"));
  ASSERT_FALSE(Insert(3, ""));
  EXPECT_EQ(Value(1), long_value);
  EXPECT_EQ(Value(2), "второй");
  EXPECT_EQ(Value(3), "");
  EXPECT_TRUE(
      pool_
          ->QueryOne<std::string>(ctx_, "SELECT v FROM t WHERE id = ?", {4},
                                  [](const Row& row, std::string& v) { return row.Scan(v); })
          .error()
          .Is(ErrNoRows()));
  const Counts after = Session();
  EXPECT_EQ(after.prepared, 2);
  EXPECT_EQ(after.closed, 0);
  EXPECT_EQ(pool_->IdleCount(), 1u);
}

TEST_F(StatementCacheTest, AtMostTheCapacityIsKeptTheLeastRecentlyUsedClosedFirst) {
  ASSERT_FALSE(Insert(1, "a"));
  auto count = [&](int n) {
    // One text per length of the list, as the link statements make them.
    std::string sql = "SELECT COUNT(*) FROM t WHERE id IN (?";
    std::vector<Param> ids{1};
    for (int i = 1; i < n; ++i) {
      sql += ", ?";
      ids.emplace_back(i + 1);
    }
    auto got = pool_->QueryOne<std::int64_t>(
        ctx_, sql + ")", ids, [](const Row& row, std::int64_t& v) { return row.Scan(v); });
    return got ? *got : -1;
  };
  struct Step {
    int length;
    std::int64_t prepared;  // by the session so far, the insert included
  };
  // Kept, most recent first: {1 insert}, {2 1} (the insert closed), {1 2}, {3 1} (2 closed),
  // {1 3}, {2 1} (3 closed).
  const std::vector<Step> steps = {{1, 2}, {2, 3}, {1, 3}, {3, 4}, {1, 4}, {2, 5}};
  for (const Step& s : steps) {
    SCOPED_TRACE(s.length);
    EXPECT_EQ(count(s.length), 1);
    const Counts c = Session();
    EXPECT_EQ(c.prepared, s.prepared);
    EXPECT_LE(c.Open(), 2);
  }
  for (int n = 1; n <= 40; ++n) ASSERT_EQ(count(n), 1) << n;
  EXPECT_EQ(Session().Open(), 2);
}

TEST_F(StatementCacheTest, AStatementThatFailedPartWayServesAgain) {
  ASSERT_FALSE(Insert(1, "a"));
  ASSERT_FALSE(Insert(2, "b"));
  ASSERT_EQ(Insert(1, "again").Text(), "Error 1062: Duplicate entry '1' for key 'PRIMARY'");
  ASSERT_FALSE(Insert(3, "c"));
  const std::string list = "SELECT id, v FROM t WHERE id >= ? ORDER BY id";
  for (int round = 0; round < 2; ++round) {
    // The walk stops at the first row, with rows still unread.
    auto stopped = pool_->QueryList<std::string>(
        ctx_, list, {1}, [](const Row&, std::string&) { return Error("stop"); });
    ASSERT_FALSE(stopped);
    EXPECT_EQ(stopped.error().Text(), "stop");
  }
  auto all = pool_->QueryList<std::string>(ctx_, list, {2}, [](const Row& row, std::string& v) {
    std::int64_t id;
    return row.Scan(id, v);
  });
  ASSERT_TRUE(all) << all.error().Text();
  EXPECT_THAT(*all, ElementsAre("b", "c"));
  EXPECT_EQ(pool_->IdleCount(), 1u);
  EXPECT_EQ(Session().prepared, 2);
}

// The server forgets a session's statements with the session, or when the session is reset;
// here a reset the connection did not ask for itself, written onto its socket and its answer
// read off there.
TEST_F(StatementCacheTest, AStatementTheServerNoLongerKnowsIsPreparedAgain) {
  ASSERT_FALSE(Insert(1, "a"));
  ASSERT_EQ(Value(1), "a");
  // The pool's one connection, found by its own local port: the process may hold other
  // connections to the server that are none of the pool's.
  ASSERT_EQ(pool_->Statistics().open, 1u);
  const auto sockets = test_support::OwnSocketsWithLocalPort(SessionPort());
  ASSERT_EQ(sockets.size(), 1u);
  // Length 1, sequence 0, COM_RESET_CONNECTION; the answer is one packet, an OK.
  const std::array<unsigned char, 5> reset = {1, 0, 0, 0, 0x1f};
  ASSERT_EQ(write(sockets[0], reset.data(), reset.size()), 5);
  std::array<unsigned char, 4> head{};
  ASSERT_EQ(recv(sockets[0], head.data(), head.size(), MSG_WAITALL), 4);
  std::vector<unsigned char> answer(head[0] | head[1] << 8 | head[2] << 16);
  ASSERT_EQ(recv(sockets[0], answer.data(), answer.size(), MSG_WAITALL),
            static_cast<ssize_t>(answer.size()));
  ASSERT_EQ(answer.at(0), 0x00) << "not an OK packet";

  const std::int64_t before = Session().prepared;
  EXPECT_EQ(Value(1), "a");
  ASSERT_FALSE(Insert(2, "b"));
  EXPECT_EQ(Value(2), "b");
  EXPECT_EQ(Session().prepared, before + 2);
  EXPECT_EQ(pool_->IdleCount(), 1u);
}

TEST_F(StatementCacheTest, KeptStatementsServeInsideATransactionAndAfterItsRollback) {
  ASSERT_FALSE(Insert(1, "a"));
  Error err = pool_->InTransaction(ctx_, [&](const Context& tx) {
    auto done = pool_->Exec(tx, "INSERT INTO t (id, v) VALUES (?, ?)", {2, "b"});
    if (!done) return done.error();
    done = pool_->Exec(tx, "INSERT INTO t (id, v) VALUES (?, ?)", {1, "dup"});
    return done ? Error{} : done.error();
  });
  EXPECT_THAT(err.Text(), HasSubstr("Duplicate entry '1'"));
  EXPECT_THAT(Value(2), HasSubstr("no rows"));
  ASSERT_FALSE(Insert(2, "b"));
  EXPECT_EQ(Value(2), "b");
  EXPECT_EQ(Session().prepared, 2);
}

}  // namespace
}  // namespace platform::mysql
