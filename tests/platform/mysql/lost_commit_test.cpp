#include <gmock/gmock.h>
#include <gtest/gtest.h>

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
// transaction is not run again, the broken connection is not kept, and the next one works.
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
    EXPECT_EQ(pool_->IdleCount(), 0u);

    EXPECT_FALSE(InsertInTransaction(2)) << "the next transaction";
    std::vector<std::string> after = c.stored;
    after.push_back("2");
    EXPECT_THAT(Ids(), ElementsAreArray(after));
  }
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
