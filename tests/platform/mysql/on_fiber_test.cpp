#include <gtest/gtest.h>

#include <algorithm>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "internal/platform/fiber/fiber.hpp"
#include "tests/platform/fiber/test_loop.hpp"
#include "tests/platform/mysql/pool_fixture.hpp"

namespace platform::mysql {
namespace {

using namespace std::chrono_literals;
using namespace fiber::stand_in;

class OnFiberTest : public EitherPoolTest {
 protected:
  // What the fibers report, in the order they report it.
  void Say(const std::string& what) {
    std::lock_guard lock(mutex_);
    said_.push_back(what);
    saying_.notify_all();
  }
  std::vector<std::string> Said() {
    std::lock_guard lock(mutex_);
    return said_;
  }
  // Whether `what` is said within a bounded wait.
  bool AwaitSaid(const std::string& what) {
    std::unique_lock lock(mutex_);
    return saying_.wait_for(lock, 10s, [&] { return std::ranges::count(said_, what) > 0; });
  }

  // Starts each body on a fiber of its own, in this order, on a loop of one thread.
  void StartOnFibers(std::vector<std::function<void()>> bodies) {
    loop_.Post([this, bodies = std::move(bodies)] {
      for (const auto& body : bodies) fiber::Start(body, With(waker_, ends_));
    });
  }
  // Waits (bounded) until `count` fibers have ended: none threw, and none still counts as
  // waiting.
  void AwaitEnded(std::size_t count) {
    const auto failures = ends_.WaitFor(count);
    ASSERT_EQ(failures.size(), count);
    for (const auto& failure : failures) EXPECT_FALSE(failure);
    EXPECT_EQ(waker_->parked_.load(), 0u);
  }

 private:
  std::mutex mutex_;
  std::condition_variable saying_;
  std::vector<std::string> said_;
  Ends ends_;
  TestLoop loop_{1};
  std::shared_ptr<TestWaker> waker_ = std::make_shared<TestWaker>(loop_, 8);
};

Error ScanInt(const Row& row, std::int64_t& v) { return row.Scan(v); }

// A text statement waits on a fiber without holding its thread. On a loop of one thread, a
// transaction waits in the server for a lock that the test holds, while a second fiber makes
// every other kind of round trip (connecting, a text statement and its rows, a prepared one, a
// ping); the lock (named after the test's database, as tests run side by side) is let go only
// once that fiber has ended.
TEST_P(OnFiberTest, AWaitingTextStatementLetsTheOnlyThreadServeAnotherFiber) {
  ASSERT_EQ("", db_->Exec("CREATE TABLE t (id INT PRIMARY KEY)"));
  ASSERT_EQ(db_->Query("SELECT GET_LOCK(CONCAT(DATABASE(), '.gate'), 0)")[0][0], "1");
  StartOnFibers({
      [&] {
        Error err = pool_->InTransaction(ctx_, [&](const Context& tx) {
          auto got = pool_->QueryOne<std::int64_t>(
              tx, "SELECT GET_LOCK(CONCAT(DATABASE(), '.gate'), 10)", {}, ScanInt);
          if (!got) return got.error();
          EXPECT_EQ(*got, 1);
          if (auto id = pool_->Exec(tx, "INSERT INTO t (id) VALUES (?)", {1}); !id)
            return id.error();
          // A result set that nobody reads: freeing it reads it off.
          if (auto freed = pool_->Exec(tx, "SELECT RELEASE_LOCK(CONCAT(DATABASE(), '.gate'))", {});
              !freed)
            return freed.error();
          return Error{};
        });
        EXPECT_FALSE(err) << err.Text();
        Say("transaction");
      },
      [&] {
        auto rows =
            pool_->QueryList<std::int64_t>(ctx_, "SELECT seq FROM seq_1_to_1000", {}, ScanInt);
        ASSERT_TRUE(rows) << rows.error().Text();
        std::int64_t sum = 0;
        for (std::int64_t v : *rows) sum += v;
        EXPECT_EQ(sum, 500500);
        auto one = pool_->QueryOne<std::int64_t>(ctx_, "SELECT ? + 1", {41}, ScanInt);
        ASSERT_TRUE(one) << one.error().Text();
        EXPECT_EQ(*one, 42);
        Error pinged = pool_->Ping(ctx_);
        EXPECT_FALSE(pinged) << pinged.Text();
        Say("reads");
      },
  });
  EXPECT_TRUE(AwaitSaid("reads"));
  db_->Query("SELECT RELEASE_LOCK(CONCAT(DATABASE(), '.gate'))");
  AwaitEnded(2);
  EXPECT_EQ(Said(), (std::vector<std::string>{"reads", "transaction"}));
  EXPECT_EQ(db_->Query("SELECT COUNT(*) FROM t")[0][0], "1");
}

// A failed statement on a fiber is reported as off one, and leaves its connection usable.
TEST_P(OnFiberTest, AFailedTextStatementIsReportedAndTheConnectionStaysUsable) {
  StartOnFibers({
      [&] {
        auto bad = pool_->Exec(ctx_, "SELEC 1", {});
        ASSERT_FALSE(bad);
        EXPECT_NE(bad.error().Text().find("Error 1064"), std::string::npos) << bad.error().Text();
        auto good = pool_->QueryOne<std::int64_t>(ctx_, "SELECT 7", {}, ScanInt);
        ASSERT_TRUE(good) << good.error().Text();
        EXPECT_EQ(*good, 7);
      },
  });
  AwaitEnded(1);
  EXPECT_EQ(pool_->IdleCount(), 1u);
}

BLOG_POOL_TEST_SUITE(OnFiberTest);

}  // namespace
}  // namespace platform::mysql
