#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/platform/mysql/pool_fixture.hpp"

namespace platform::mysql {
namespace {

using DuplicateKeyTest = PoolTest;

// The key a refused row would have repeated is told apart from the others whatever the value
// holds, even the words of the server's message naming another key.
TEST_F(DuplicateKeyTest, NamesTheKeyTheRowWouldHaveRepeated) {
  ASSERT_EQ("", db_->Exec("CREATE TABLE t (id INT PRIMARY KEY, a VARCHAR(100), b VARCHAR(100), "
                          "UNIQUE KEY t_a (a), UNIQUE KEY t_b (b)) ENGINE = InnoDB"));
  const std::string tricky = "x' for key 't_a";
  ASSERT_TRUE(pool_->Exec(ctx_, "INSERT INTO t VALUES (1, 'a', ?)", {tricky}));
  struct Case {
    std::string name;
    std::string sql;
    std::vector<Param> params;
    std::string key;  // the one key it names; "" for none
  };
  const std::vector<Case> cases = {
      {"the first key", "INSERT INTO t VALUES (2, 'a', 'other')", {}, "t_a"},
      {"a value holding another key's name",
       "INSERT INTO t VALUES (3, 'fresh', ?)",
       {tricky},
       "t_b"},
      {"the primary key", "INSERT INTO t VALUES (1, 'new', 'new')", {}, "PRIMARY"},
      {"no duplicate but another refusal", "INSERT INTO t VALUES ('x', 'y', 'z')", {}, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto done = pool_->Exec(ctx_, c.sql, Params(c.params));
    ASSERT_FALSE(done);
    for (std::string key : {"t_a", "t_b", "PRIMARY", "t"})
      EXPECT_EQ(IsDuplicateKey(done.error(), key), key == c.key)
          << key << ": " << done.error().Text();
  }
  EXPECT_FALSE(IsDuplicateKey(Error{}, "t_a"));
}

}  // namespace
}  // namespace platform::mysql
