#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <string>
#include <thread>

#include "internal/platform/mysql/pool.hpp"
#include "tests/support/db/test_database.hpp"

namespace platform::mysql {

inline Config ConfigOf(const test_support::DbSettings& s) {
  return {
      .user = s.user, .password = s.password, .host = s.host, .port = s.port, .database = s.name};
}

// A fresh database and a pool logged in to it as the blog's user.
class PoolTest : public ::testing::Test {
 protected:
  // The prepared statements each connection keeps; 0: each is released after its call.
  virtual std::size_t StatementCache() const { return 0; }

  void SetUp() override {
    BLOG_OPEN_TEST_DATABASE(db_);
    Config config = ConfigOf(db_->Settings());
    config.statement_cache = StatementCache();
    auto pool = Pool::Open(config);
    ASSERT_TRUE(pool) << pool.error().Text();
    pool_ = *pool;
  }

  // The number of the blog user's sessions on the test database, as the server sees them.
  int ServerSessions() {
    return std::stoi(db_->Query("SELECT COUNT(*) FROM information_schema.PROCESSLIST WHERE DB = '" +
                                db_->Settings().name + "' AND ID <> CONNECTION_ID()")[0][0]
                         .value_or("0"));
  }

  // The blog user's sessions whose statement under way holds `text`.
  int SessionsRunning(const std::string& text) {
    return std::stoi(db_->Query("SELECT COUNT(*) FROM information_schema.PROCESSLIST WHERE DB = '" +
                                db_->Settings().name +
                                "' AND ID <> CONNECTION_ID() AND INFO "
                                "LIKE '%" +
                                text + "%'")[0][0]
                         .value_or("0"));
  }

  // The local TCP port of the pooled connection the next statement runs on, from the server's
  // view of that session ("127.0.0.1:PORT"); 0 when it cannot be learnt. Asked as plain text,
  // so the asking prepares nothing.
  int SessionPort() {
    auto host = pool_->QueryOne<std::string>(
        ctx_, "SELECT HOST FROM information_schema.PROCESSLIST WHERE ID = CONNECTION_ID()", {},
        [](const Row& row, std::string& v) { return row.Scan(v); });
    EXPECT_TRUE(host) << host.error().Text();
    if (!host || host->rfind(':') == std::string::npos) return 0;
    return std::stoi(host->substr(host->rfind(':') + 1));
  }

  // Waits (bounded) until the server has ended the sessions it was told to kill.
  void AwaitSessions(int n) {
    for (int i = 0; i < 100 && ServerSessions() != n; ++i)
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    ASSERT_EQ(ServerSessions(), n);
  }

  Context ctx_;
  std::unique_ptr<test_support::TestDatabase> db_;
  std::shared_ptr<Pool> pool_;
};

// The same, run once with statements released after each call and once with them kept.
class EitherPoolTest : public PoolTest, public ::testing::WithParamInterface<std::size_t> {
 protected:
  std::size_t StatementCache() const override { return GetParam(); }
};

inline std::string StatementsName(const ::testing::TestParamInfo<std::size_t>& info) {
  return info.param == 0 ? "Released" : "Kept" + std::to_string(info.param);
}

#define BLOG_POOL_TEST_SUITE(fixture)           \
  INSTANTIATE_TEST_SUITE_P(Statements, fixture, \
                           ::testing::Values(std::size_t{0}, std::size_t{64}), StatementsName)

}  // namespace platform::mysql
