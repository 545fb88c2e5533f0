#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include "tests/platform/mysql/pool_fixture.hpp"
#include "tests/support/mysql_relay/mysql_relay.hpp"

namespace platform::mysql {
namespace {

using test_support::MysqlRelay;
using ::testing::ElementsAre;
using ::testing::ElementsAreArray;

// A pool that reaches the test database through a relay, which breaks the connection of one
// transaction around its COMMIT.
class LostCommitTest : public ::testing::Test {
 protected:
  void SetUp() override {
    BLOG_OPEN_TEST_DATABASE(db_);
    ASSERT_EQ("", db_->Exec("CREATE TABLE t (id INT PRIMARY KEY) ENGINE = InnoDB"));
    std::string why;
    relay_ = MysqlRelay::Start(std::stoi(db_->Settings().port), &why);
    ASSERT_TRUE(relay_) << why;
    Config config = ConfigOf(db_->Settings());
    config.port = std::to_string(relay_->Port());
    auto pool = Pool::Open(config);
    ASSERT_TRUE(pool) << pool.error().Text();
    pool_ = *pool;
  }

  // Sent as text, which the relay can recognise.
  static std::string InsertOf(int id) {
    return "INSERT INTO t VALUES (" + std::to_string(id) + ")";
  }

  Error InsertInTransaction(int id) {
    return pool_->InTransaction(ctx_, [&](const Context& tx) {
      auto r = pool_->Exec(tx, InsertOf(id), {});
      return r ? Error{} : r.error();
    });
  }

  std::vector<std::string> Ids() {
    std::vector<std::string> ids;
    for (const auto& row : db_->Query("SELECT id FROM t ORDER BY id"))
      ids.push_back(row[0].value_or(""));
    return ids;
  }

  Context ctx_;
  std::unique_ptr<test_support::TestDatabase> db_;
  std::unique_ptr<MysqlRelay> relay_;
  std::shared_ptr<Pool> pool_;
};

// Whether the connection broke just before the server read COMMIT or just after it had
// committed, the client sees the same broken connection: the outcome is unknown, the
// transaction is not run again, and the next one works.
TEST_F(LostCommitTest, AConnectionLostAroundCommitIsAnUnknownOutcome) {
  struct Case {
    std::string name;
    MysqlRelay::Fault fault;
    std::vector<std::string> stored;
  };
  const std::vector<Case> cases = {
      {"the answer lost after the commit", MysqlRelay::Fault::kLoseAnswer, {"1"}},
      {"the connection cut before COMMIT reached the server", MysqlRelay::Fault::kCutBefore, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_EQ("", db_->Exec("DELETE FROM t"));
    relay_->Arm("COMMIT", c.fault);
    Error err = InsertInTransaction(1);
    EXPECT_TRUE(relay_->WaitStruck());
    EXPECT_TRUE(err.Is(ErrCommitUnknown())) << err.Text();
    EXPECT_THAT(Ids(), ElementsAreArray(c.stored));

    EXPECT_FALSE(InsertInTransaction(2)) << "the next transaction";
    std::vector<std::string> after = c.stored;
    after.push_back("2");
    EXPECT_THAT(Ids(), ElementsAreArray(after));
  }
}

// The server may still be finishing the COMMIT of a session whose connection it has closed
// (a KILL closes it at once): the outcome is told only once that session has ended, so that
// what the caller reads next shows the transaction, or never will.
TEST_F(LostCommitTest, TheUnknownOutcomeIsToldOnceTheServerHasEndedTheSession) {
  relay_->Arm("COMMIT", MysqlRelay::Fault::kLoseAnswer, std::chrono::milliseconds(500));
  std::string session;
  Error err = pool_->InTransaction(ctx_, [&](const Context& tx) {
    auto id =
        pool_->QueryOne<std::string>(tx, "SELECT CONNECTION_ID()", {},
                                     [](const Row& row, std::string& v) { return row.Scan(v); });
    if (!id) return id.error();
    session = *id;
    auto r = pool_->Exec(tx, InsertOf(1), {});
    return r ? Error{} : r.error();
  });
  EXPECT_TRUE(err.Is(ErrCommitUnknown())) << err.Text();
  ASSERT_FALSE(session.empty());
  EXPECT_THAT(db_->Query("SELECT ID FROM information_schema.PROCESSLIST WHERE ID = " + session),
              ElementsAre());
  EXPECT_TRUE(relay_->WaitStruck());
}

// A statement of the transaction that loses its connection before COMMIT is a plain failure,
// although the server ran it: without COMMIT nothing of the transaction stays.
TEST_F(LostCommitTest, AConnectionLostBeforeCommitIsAFailure) {
  relay_->Arm(InsertOf(1), MysqlRelay::Fault::kLoseAnswer);
  Error err = InsertInTransaction(1);
  EXPECT_TRUE(relay_->WaitStruck());
  ASSERT_TRUE(err);
  EXPECT_FALSE(err.Is(ErrCommitUnknown())) << err.Text();
  EXPECT_THAT(Ids(), ElementsAre());
}

}  // namespace
}  // namespace platform::mysql
