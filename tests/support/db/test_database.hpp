#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <gtest/gtest.h>

// A database of the test's own on the MariaDB that `make test` (or scripts/mariadb) started.
//
//   TEST(Articles, Something) {
//     BLOG_TEST_DATABASE(db);  // skips the test when BLOG_DB_SOCKET is unset
//     ASSERT_EQ("", db->Exec("INSERT INTO tag (id, url, tag) VALUES (1, 'go', 'Go')"));
//     auto rows = db->Query("SELECT url FROM tag");  // rows[0][0] == "go"
//     ... connect the code under test with db->Settings() ...
//   }
//
// The database is created fresh, holds the tables of db/schema.sql with the migrations of
// db/migrations applied by the blog's own runner, as the server applies them at start-up
// (Create(..., false) leaves them out, for tests of the runner), and the user named by
// BLOG_DB_USER may do anything in it. It is dropped when the object goes away. Statements given
// to Exec and Query run as the server's root user over BLOG_DB_SOCKET, in this database.
namespace test_support {

// What the blog's own code needs to connect to the test database over TCP.
struct DbSettings {
  std::string host;
  std::string port;
  std::string name;
  std::string user;
  std::string password;
};

// One result row; NULL columns are std::nullopt.
using Row = std::vector<std::optional<std::string>>;

class TestDatabase {
 public:
  // The fresh database, or nullptr with the reason in *why: the environment lacks
  // BLOG_DB_SOCKET (then *skip is true), or the server refused something.
  static std::unique_ptr<TestDatabase> Create(std::string* why, bool* skip, bool migrated = true);

  ~TestDatabase();
  TestDatabase(const TestDatabase&) = delete;
  TestDatabase& operator=(const TestDatabase&) = delete;

  const DbSettings& Settings() const { return settings_; }

  // Runs SQL as root in this database (several statements separated by ";" are allowed).
  // Returns the server's error text, or "" on success.
  [[nodiscard]] std::string Exec(std::string_view sql);

  // Runs one query as root and returns its rows; a failure is reported as a test failure and
  // gives no rows.
  std::vector<Row> Query(std::string_view sql);

  // Ends every connection that is using this database, except root's own; returns how many.
  int KillClientConnections();

 private:
  struct Handle;
  struct Key {
    explicit Key() = default;
  };

 public:
  // Reached only through Create().
  TestDatabase(Key, std::unique_ptr<Handle> root, DbSettings settings);

 private:
  std::unique_ptr<Handle> root_;
  DbSettings settings_;
};

}  // namespace test_support

// Opens a test database into `ptr` (a std::unique_ptr<TestDatabase>); skips the current test
// when no test server is configured and fails it when the database cannot be made. Usable in a
// test body or in a fixture's SetUp().
#define BLOG_OPEN_TEST_DATABASE(ptr)                                               \
  do {                                                                             \
    std::string blog_db_why_;                                                      \
    bool blog_db_skip_ = false;                                                    \
    (ptr) = ::test_support::TestDatabase::Create(&blog_db_why_, &blog_db_skip_);   \
    if (!(ptr) && blog_db_skip_) GTEST_SKIP() << blog_db_why_;                     \
    if (!(ptr)) GTEST_FAIL() << "cannot create a test database: " << blog_db_why_; \
  } while (false)

// Declares `var` and opens a test database into it, as above.
#define BLOG_TEST_DATABASE(var)                      \
  std::unique_ptr<::test_support::TestDatabase> var; \
  BLOG_OPEN_TEST_DATABASE(var)
