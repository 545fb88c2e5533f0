/*
 * Creates a uniquely named database on a running MariaDB server, gives a test root access to it
 * and drops it afterwards. Create connects, makes the database, loads the schema and grants the
 * blog's user its rights; migrations, when wanted, come last because they connect as that user.
 * One root connection, owned by the Handle, carries the object's own statements, so each call must
 * consume its results before the next one starts. Setup and Exec errors travel as text, where an
 * empty string means success.
 */
#include "tests/support/db/test_database.hpp"

#include "internal/platform/mysql/pool.hpp"

#include <mariadb/mysql.h>
#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <fstream>
#include <mutex>
#include <sstream>

namespace test_support {

namespace {

// A variable that is set but empty is returned as an empty string; the fallback is for unset ones.
std::string EnvOr(const char* name, std::string fallback = {}) {
  const char* v = std::getenv(name);
  return v ? std::string(v) : fallback;
}

std::string ServerError(MYSQL* m) {
  return "Error " + std::to_string(mysql_errno(m)) + ": " + mysql_error(m);
}

std::string Escaped(MYSQL* m, std::string_view s) {
  // In the worst case each byte becomes two, plus a terminating NUL, so 2 bytes need room for 5.
  // The resize then cuts the string to the length actually written.
  std::string out(s.size() * 2 + 1, '\0');
  out.resize(mysql_real_escape_string(m, out.data(), s.data(), s.size()));
  return out;
}

// Sends the statements and drains every result the server sends back, so the connection is
// ready for the next call even when a batch fails half-way.
std::string RunBatch(MYSQL* m, std::string_view sql) {
  if (mysql_real_query(m, sql.data(), sql.size()) != 0) return ServerError(m);
  for (;;) {
    if (MYSQL_RES* res = mysql_store_result(m)) mysql_free_result(res);
    // 0 means another result follows, -1 that there are no more, and a positive value that a later
    // statement failed. mysql_real_query above reports the first statement's error.
    const int next = mysql_next_result(m);
    if (next > 0) return ServerError(m);
    if (next < 0) return {};
  }
}

// The migrations of db/migrations, applied as the server applies them at start-up.
std::string Migrate(const DbSettings& s) {
  auto pool = platform::mysql::Pool::Open(
      {.user = s.user, .password = s.password, .host = s.host, .port = s.port, .database = s.name});
  if (!pool) return pool.error().Text();
  return (*pool)->Migrate(EnvOr("BLOG_SOURCE_DIR", ".") + "/db/migrations").Text();
}

}  // namespace

// Closes the connection on every path, including the early returns of Create.
struct TestDatabase::Handle {
  MYSQL* m = nullptr;
  ~Handle() {
    if (m) mysql_close(m);
  }
};

std::unique_ptr<TestDatabase> TestDatabase::Create(std::string* why, bool* skip, bool migrated) {
  *skip = false;
  const std::string socket = EnvOr("BLOG_DB_SOCKET");
  if (socket.empty()) {
    *skip = true;
    *why =
        "BLOG_DB_SOCKET is not set: run `make test`, or start a server with "
        "`eval \"$(scripts/mariadb start DIR PORT)\"`";
    return nullptr;
  }
  // mysql_library_init is not thread-safe, so it has to run once before any thread reaches
  // mysql_init.
  static std::once_flag library;
  std::call_once(library, [] { mysql_library_init(0, nullptr, nullptr); });

  auto root = std::make_unique<Handle>();
  root->m = mysql_init(nullptr);
  if (!root->m) {
    *why = "out of memory";
    return nullptr;
  }
  // Options must be set between mysql_init and mysql_real_connect to affect the connection.
  mysql_options(root->m, MYSQL_SET_CHARSET_NAME, "utf8mb4");
  if (!mysql_real_connect(root->m, "localhost", "root", nullptr, nullptr, 0, socket.c_str(),
                          CLIENT_MULTI_STATEMENTS)) {
    *why = ServerError(root->m);
    return nullptr;
  }

  // The process id separates parallel test processes and the counter separates databases within
  // one: process 4711 makes test_4711_1, then test_4711_2.
  static std::atomic<int> counter{0};
  DbSettings settings{
      .host = EnvOr("BLOG_DB_HOST", "127.0.0.1"),
      .port = EnvOr("BLOG_DB_PORT", "3306"),
      .name = "test_" + std::to_string(getpid()) + "_" + std::to_string(++counter),
      .user = EnvOr("BLOG_DB_USER", "blog"),
      .password = EnvOr("BLOG_DB_PASSWORD"),
  };

  const std::string schema_path = EnvOr("BLOG_SOURCE_DIR", ".") + "/db/schema.sql";
  // The schema file is opened before anything is created, so a missing file leaves no database
  // behind.
  std::ifstream in(schema_path);
  if (!in) {
    *why = "cannot read " + schema_path;
    return nullptr;
  }
  std::stringstream schema;
  schema << in.rdbuf();

  // A database left behind by a crashed run of a process with the same id is stale.
  const std::string create =
      "DROP DATABASE IF EXISTS `" + settings.name + "`; CREATE DATABASE `" + settings.name +
      "` CHARACTER SET utf8mb4 COLLATE utf8mb4_general_ci; USE `" + settings.name + "`";
  if (auto err = RunBatch(root->m, create); !err.empty()) {
    *why = err;
    return nullptr;
  }
  // From here on the object owns the connection and the database, so a failed step below drops the
  // database through the destructor. The local settings have been moved from; use db->settings_.
  auto db = std::make_unique<TestDatabase>(Key{}, std::move(root), std::move(settings));
  if (auto err = db->Exec(schema.str()); !err.empty()) {
    *why = "loading " + schema_path + ": " + err;
    return nullptr;
  }
  const auto user = Escaped(db->root_->m, db->settings_.user);
  // An account is a user name plus a host, so 'blog'@'localhost' and 'blog'@'%' need separate
  // grants.
  for (const auto& host : db->Query("SELECT Host FROM mysql.user WHERE User = '" + user + "'")) {
    const auto grant = "GRANT ALL PRIVILEGES ON `" + db->settings_.name + "`.* TO '" + user +
                       "'@'" + Escaped(db->root_->m, host[0].value_or("")) + "'";
    if (auto err = db->Exec(grant); !err.empty()) {
      *why = err;
      return nullptr;
    }
  }
  if (migrated) {
    if (auto err = Migrate(db->settings_); !err.empty()) {
      *why = err;
      return nullptr;
    }
  }
  return db;
}

TestDatabase::TestDatabase(Key, std::unique_ptr<Handle> root, DbSettings settings)
    : root_(std::move(root)), settings_(std::move(settings)) {}

TestDatabase::~TestDatabase() {
  // An open transaction in another connection can hold metadata locks that make DROP DATABASE
  // wait, so those connections end first. Dropping a database does not remove its grants; they are
  // deleted separately, and FLUSH PRIVILEGES makes the server reload the table.
  KillClientConnections();
  (void)Exec("DROP DATABASE IF EXISTS `" + settings_.name + "`; DELETE FROM mysql.db WHERE Db = '" +
             Escaped(root_->m, settings_.name) + "'; FLUSH PRIVILEGES");
}

std::string TestDatabase::Exec(std::string_view sql) { return RunBatch(root_->m, sql); }

std::vector<Row> TestDatabase::Query(std::string_view sql) {
  std::vector<Row> rows;
  if (mysql_real_query(root_->m, sql.data(), sql.size()) != 0) {
    ADD_FAILURE() << "query failed: " << ServerError(root_->m) << "\n" << sql;
    return rows;
  }
  MYSQL_RES* res = mysql_store_result(root_->m);
  if (!res) {
    // No result and no columns means a statement such as INSERT, which has no rows to give; with
    // columns, the rows existed but could not be read.
    if (mysql_field_count(root_->m) != 0)
      ADD_FAILURE() << "reading rows failed: " << ServerError(root_->m);
    return rows;
  }
  const unsigned n = mysql_num_fields(res);
  while (MYSQL_ROW r = mysql_fetch_row(res)) {
    // The lengths apply to the row just fetched and keep values with embedded NUL bytes whole.
    const unsigned long* lengths = mysql_fetch_lengths(res);
    Row row;
    for (unsigned i = 0; i < n; ++i) {
      // A null pointer is SQL NULL; an empty string has a pointer and length 0.
      if (r[i])
        row.emplace_back(std::string(r[i], lengths[i]));
      else
        row.emplace_back(std::nullopt);
    }
    rows.push_back(std::move(row));
  }
  mysql_free_result(res);
  return rows;
}

int TestDatabase::KillClientConnections() {
  // Query stores the complete list first, which frees this connection for the KILL statements.
  // CONNECTION_ID() keeps it from ending itself.
  const auto ids = Query("SELECT ID FROM information_schema.PROCESSLIST WHERE DB = '" +
                         Escaped(root_->m, settings_.name) + "' AND ID <> CONNECTION_ID()");
  int killed = 0;
  for (const auto& row : ids) {
    // A connection may end on its own between the listing and the KILL.
    if (Exec("KILL CONNECTION " + row[0].value_or("0")).empty()) ++killed;
  }
  return killed;
}

}  // namespace test_support
