/*
 * Checks what callers of the connection pool rely on, against a live server. The tests on
 * EitherPoolTest run twice, with prepared statements released after each call and with up to 64
 * kept, and must hold both ways. Many send a query once with a parameter and once without, since
 * the first goes as a prepared statement and the second as plain text, and the two decode their
 * rows differently. db_ works from outside the pool: it fills tables, reads back what was stored
 * and kills sessions. IdleCount then tells whether a connection went back to the pool or was
 * dropped.
 */
#include "internal/platform/mysql/pool.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "tests/platform/mysql/pool_fixture.hpp"
#include "tests/support/tcp/tcp_table.hpp"

namespace platform::mysql {
namespace {

using ::testing::HasSubstr;
using ::testing::MatchesRegex;
using ::testing::StartsWith;

// Reads the single text column of the first row.
Result<std::optional<std::string>> Text(Pool& pool, std::string_view sql, Params params = {}) {
  // The two layers answer different questions: the Result says whether the query worked, the
  // optional inside it whether the column was NULL.
  return pool.QueryOne<std::optional<std::string>>(
      Context{}, sql, params,
      [](const Row& row, std::optional<std::string>& v) { return row.Scan(v); });
}

// The timer column ("tr") of this process's established TCP connections from local port
// `port`, from /proc/net/tcp; it reads "02" while a connection's keep-alive timer runs.
std::vector<std::string> TimersOfConnectionsFrom(int port) {
  // The table in /proc lists other processes' sockets too, so an entry counts only when its inode
  // is among this process's own descriptors.
  const auto own = test_support::SocketDescriptors("/proc/self/fd");
  std::vector<std::string> timers;
  for (const auto& e : test_support::TcpTable()) {
    // State "01" is an established connection. The timer field has the form "02:..." and is cut at
    // the colon.
    if (e.state == "01" && e.local.ends_with(test_support::PortSuffix(std::to_string(port))) &&
        own.contains(e.inode))
      timers.push_back(e.timer.substr(0, e.timer.find(':')));
  }
  return timers;
}

TEST_P(EitherPoolTest, RussianTextRoundTripsByteForByteOverBothProtocols) {
  // Mixes characters of two, three and four bytes in UTF-8; the emoji needs four, which only
  // utf8mb4 can store.
  const std::string russian = "Привет, мир! Ёлка — ёжик «в тумане» 😀";
  ASSERT_EQ("", db_->Exec("CREATE TABLE t (id INT PRIMARY KEY, v TEXT)"));
  ASSERT_TRUE(pool_->Exec(ctx_, "INSERT INTO t (id, v) VALUES (?, ?)", {1, russian}));

  EXPECT_EQ(Text(*pool_, "SELECT v FROM t WHERE id = ?", {1}).value(), russian);
  EXPECT_EQ(Text(*pool_, "SELECT v FROM t").value(), russian);
  // What reached the server is the UTF-8 bytes themselves, not a re-encoding.
  std::string hex;
  // The bytes are taken as unsigned so that the shift cannot give a negative index. The first
  // letter begins with byte 0xD0: 0xD0 >> 4 is 13, "D", and 0xD0 & 15 is 0, "0", in capitals as
  // HEX() writes them.
  for (unsigned char c : russian) {
    static const char* digits = "0123456789ABCDEF";
    hex += digits[c >> 4];
    hex += digits[c & 15];
  }
  EXPECT_EQ(db_->Query("SELECT HEX(v) FROM t")[0][0], hex);
}

TEST_P(EitherPoolTest, SessionIsUtf8mb4GeneralCiWithoutTlsOrSettingStatements) {
  struct Session {
    std::string charset, collation, cipher, set_statements;
  };
  // Com_set_option counts the SET statements of this session, so "0" shows that the character set
  // was agreed at login and not by a SET NAMES afterwards. Ssl_cipher is empty on a connection
  // without TLS.
  auto s = pool_->QueryOne<Session>(
      ctx_,
      "SELECT @@character_set_connection, @@collation_connection, "
      "(SELECT VARIABLE_VALUE FROM information_schema.SESSION_STATUS WHERE VARIABLE_NAME = "
      "'Ssl_cipher'), "
      "(SELECT VARIABLE_VALUE FROM information_schema.SESSION_STATUS WHERE VARIABLE_NAME = "
      "'Com_set_option')",
      {}, [](const Row& row, Session& s) {
        return row.Scan(s.charset, s.collation, s.cipher, s.set_statements);
      });
  ASSERT_TRUE(s) << s.error().Text();
  EXPECT_EQ(s->charset, "utf8mb4");
  EXPECT_EQ(s->collation, "utf8mb4_general_ci");
  EXPECT_EQ(s->cipher, "");
  EXPECT_EQ(s->set_statements, "0");
}

TEST_P(EitherPoolTest, FiveMiBValueRoundTrips) {
  std::string big;
  big.reserve(5 * 1024 * 1024 + 7);
  // Each round adds three bytes, two for the letter and one for the digit, so the loop stops after
  // 1747627 rounds at 5242881 bytes, one past 5 MiB. The changing digit makes a lost or shifted
  // piece show.
  for (int i = 0; big.size() < 5 * 1024 * 1024; ++i) big += "ж" + std::to_string(i % 10);
  ASSERT_EQ("", db_->Exec("CREATE TABLE t (id INT PRIMARY KEY, v LONGTEXT)"));
  auto id = pool_->Exec(ctx_, "INSERT INTO t (id, v) VALUES (?, ?)", {1, big});
  ASSERT_TRUE(id) << id.error().Text();

  auto prepared = Text(*pool_, "SELECT v FROM t WHERE id = ?", {1});
  ASSERT_TRUE(prepared) << prepared.error().Text();
  // Compared inside EXPECT_TRUE so that a mismatch prints the size and not megabytes of text.
  EXPECT_TRUE(prepared->value() == big) << "prepared read returned " << prepared->value().size();
  auto plain = Text(*pool_, "SELECT v FROM t");
  ASSERT_TRUE(plain) << plain.error().Text();
  EXPECT_TRUE(plain->value() == big) << "plain read returned " << plain->value().size();
}

TEST_P(EitherPoolTest, DatesReadAsTheServersText) {
  ASSERT_EQ("", db_->Exec("CREATE TABLE t (id INT PRIMARY KEY, dt DATETIME, frac DATETIME(3), "
                          "d DATE)"));
  // The first value has no time and the second only one digit of fraction: the server completes
  // them to midnight and to ".500", as the column types ask.
  ASSERT_TRUE(pool_->Exec(ctx_, "INSERT INTO t VALUES (?, ?, ?, ?)",
                          {1, "2021-03-05", "2021-03-05 10:00:00.5", "2021-03-05"}));
  struct Dates {
    std::string dt, frac, d;
  };
  auto scan = [](const Row& row, Dates& d) { return row.Scan(d.dt, d.frac, d.d); };
  for (auto sql : {"SELECT dt, frac, d FROM t WHERE id = ?", "SELECT dt, frac, d FROM t"}) {
    // The trailing placeholder decides whether the query goes as a prepared statement or as plain
    // text; both must give the same strings.
    const bool prepared = std::string_view(sql).ends_with("?");
    auto got = prepared ? pool_->QueryOne<Dates>(ctx_, sql, {1}, scan)
                        : pool_->QueryOne<Dates>(ctx_, sql, {}, scan);
    ASSERT_TRUE(got) << got.error().Text();
    // The binary protocol of prepared statements sends a datetime as numbers and leaves out a time
    // of midnight, so this value shows that the full text is still given.
    EXPECT_EQ(got->dt, "2021-03-05 00:00:00") << sql;
    EXPECT_EQ(got->frac, "2021-03-05 10:00:00.500") << sql;
    EXPECT_EQ(got->d, "2021-03-05") << sql;
  }
}

TEST_P(EitherPoolTest, ColumnValueRules) {
  std::string text;
  std::int64_t number;
  bool flag;
  struct Case {
    std::string select;
    std::function<Error(const Row&)> scan;
    std::string want_error;
  };
  // Columns are counted from 0 and named by their alias. In the second case 'x' is read without
  // complaint and the error points at index 1.
  const std::vector<Case> cases = {
      {"SELECT NULL AS title", [&](const Row& r) { return r.Scan(text); },
       "cannot read column index 0 \"title\": NULL into a text"},
      {"SELECT 'x', NULL AS n", [&](const Row& r) { return r.Scan(text, number); },
       "cannot read column index 1 \"n\": NULL into an integer"},
      {"SELECT NULL AS b", [&](const Row& r) { return r.Scan(flag); },
       "cannot read column index 0 \"b\": NULL into a boolean"},
      {"SELECT 2 AS is_active", [&](const Row& r) { return r.Scan(flag); },
       "cannot read column index 0 \"is_active\": \"2\" is not a boolean (0 or 1)"},
      {"SELECT 'abc' AS id", [&](const Row& r) { return r.Scan(number); },
       "cannot read column index 0 \"id\": \"abc\" is not an integer"},
      {"SELECT 1, 2", [&](const Row& r) { return r.Scan(number); },
       "the row has 2 columns, but 1 were asked for"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(pool_->QueryRow(ctx_, c.select, {}, c.scan).Text(), c.want_error) << c.select;
    // The added condition holds for the parameter 1, so the row stays the same while the
    // placeholder makes it a prepared statement.
    EXPECT_EQ(pool_->QueryRow(ctx_, c.select + " FROM DUAL WHERE ? = 1", {1}, c.scan).Text(),
              c.want_error)
        << c.select << " (prepared)";
  }

  struct Values {
    std::optional<std::string> null, empty;
    // Both start as the opposite of what the query returns, so a Scan that left them untouched
    // would be noticed.
    bool yes = false, no = true;
    std::int64_t big = 0;
  };
  // The last number is the smallest 64-bit integer. Its digits without the sign do not fit the
  // type, so reading them first and negating afterwards would fail here.
  auto v = pool_->QueryOne<Values>(
      ctx_, "SELECT NULL, '', 1, 0, -9223372036854775808 FROM DUAL WHERE ? = 1", {1},
      [](const Row& row, Values& v) { return row.Scan(v.null, v.empty, v.yes, v.no, v.big); });
  ASSERT_TRUE(v) << v.error().Text();
  EXPECT_EQ(v->null, std::nullopt);
  EXPECT_EQ(v->empty, std::optional<std::string>(""));
  EXPECT_TRUE(v->yes);
  EXPECT_FALSE(v->no);
  EXPECT_EQ(v->big, INT64_MIN);
}

TEST_P(EitherPoolTest, ListReadIsAllOrNothingAndLeavesTheConnectionUsable) {
  ASSERT_EQ("", db_->Exec("CREATE TABLE t (id INT PRIMARY KEY, v VARCHAR(10))"));
  // Row 2 holds a NULL that cannot be read into a string. Row 1 has been read by then and 1997
  // rows, ids 3 to 1999, are still to come, yet the caller gets an error and no partial list.
  std::string insert = "INSERT INTO t VALUES (1, 'a'), (2, NULL)";
  for (int i = 3; i < 2000; ++i) insert += ", (" + std::to_string(i) + ", 'x')";
  ASSERT_EQ("", db_->Exec(insert));
  auto scan = [](const Row& row, std::string& v) {
    // Read only to be dropped: Scan wants as many targets as the row has columns.
    std::int64_t id;
    return row.Scan(id, v);
  };
  for (bool prepared : {false, true}) {
    auto list =
        prepared ? pool_->QueryList<std::string>(
                       ctx_, "SELECT id, v FROM t WHERE id > ? ORDER BY id", {0}, scan)
                 : pool_->QueryList<std::string>(ctx_, "SELECT id, v FROM t ORDER BY id", {}, scan);
    ASSERT_FALSE(list);
    EXPECT_THAT(list.error().Text(), HasSubstr("column index 1 \"v\""));
    // The rows after the bad one were read off, so the same connection serves again.
    EXPECT_EQ(pool_->IdleCount(), 1u);
    EXPECT_EQ(Text(*pool_, "SELECT v FROM t WHERE id = ?", {1}).value(), "a");
  }
  // An empty list is a success, whereas reading a single row from an empty result is an error.
  auto none = pool_->QueryList<std::string>(ctx_, "SELECT id, v FROM t WHERE id < ?", {0}, scan);
  ASSERT_TRUE(none);
  EXPECT_TRUE(none->empty());
}

TEST_P(EitherPoolTest, NoRowsIsTheOneSharedError) {
  for (bool prepared : {false, true}) {
    auto got = prepared ? Text(*pool_, "SELECT url FROM tag WHERE id = ?", {1})
                        : Text(*pool_, "SELECT url FROM tag");
    ASSERT_FALSE(got);
    EXPECT_TRUE(got.error().Is(ErrNoRows()));
    EXPECT_EQ(got.error().Text(), "sql: no rows in result set");
  }
  // An error made elsewhere with the same text does not match, so callers must test with Is and
  // not by the message.
  EXPECT_FALSE(Error("sql: no rows in result set").Is(ErrNoRows()));
}

TEST_P(EitherPoolTest, ServerErrorsCarryNumberAndMessageOnly) {
  ASSERT_TRUE(pool_->Exec(ctx_, "INSERT INTO tag (tag, url) VALUES (?, ?)", {"Go", "go"}));
  auto dup = pool_->Exec(ctx_, "INSERT INTO tag (tag, url) VALUES (?, ?)", {"Go", "go"});
  ASSERT_FALSE(dup);
  // The whole text is compared, so the SQLSTATE that the server sends along, 23000 here, must not
  // appear in it.
  EXPECT_EQ(dup.error().Text(), "Error 1062: Duplicate entry 'go' for key 'tag_url'");

  const std::string missing =
      "Error 1146: Table '" + db_->Settings().name + ".missing' doesn't exist";
  EXPECT_EQ(pool_->Exec(ctx_, "DELETE FROM missing", {}).error().Text(), missing);
  EXPECT_EQ(pool_->Exec(ctx_, "DELETE FROM missing WHERE id = ?", {1}).error().Text(), missing);
  // A refused statement leaves its connection in the pool.
  EXPECT_EQ(pool_->IdleCount(), 1u);
}

TEST_P(EitherPoolTest, InsertReturnsTheIdFromItsOwnAnswer) {
  auto first = pool_->Exec(ctx_, "INSERT INTO tag (tag, url) VALUES (?, ?)", {"A", "a"});
  auto second = pool_->Exec(ctx_, "INSERT INTO tag (tag, url) VALUES ('B', 'b')", {});
  ASSERT_TRUE(first && second);
  // Only growth is checked, as the server chooses the ids. The second insert goes as plain text,
  // so both protocols have to deliver the id.
  EXPECT_GT(*first, 0);
  EXPECT_GT(*second, *first);
  auto update = pool_->Exec(ctx_, "UPDATE tag SET tag = ? WHERE id = ?", {"C", 999});
  ASSERT_TRUE(update);
  // No id was generated, so the result is 0 and not the id left over from the inserts before.
  EXPECT_EQ(*update, 0);
  EXPECT_THAT(pool_->Exec(ctx_, "DELETE FROM tag WHERE id = ?", {1, 2}).error().Text(),
              HasSubstr("takes 1 parameters, but 2 were given"));
}

TEST_P(EitherPoolTest, ConcurrentStatementsUseTheirOwnConnectionsAndAtMostTwoStayIdle) {
  // The sleeps overlap, so the five statements need a connection each at the same moment.
  constexpr int kThreads = 5;
  std::vector<std::string> errors(kThreads);
  {
    std::vector<std::jthread> threads;
    for (int i = 0; i < kThreads; ++i) {
      // Each thread writes only its own element, which needs no lock; the vector of threads joins
      // them at the end of the block, before the errors are read.
      threads.emplace_back([&, i] {
        auto got =
            Text(*pool_, "SELECT CONCAT(SLEEP(0.3), CONNECTION_ID()) FROM DUAL WHERE ? = 1", {1});
        if (!got) errors[i] = got.error().Text();
      });
    }
  }
  for (const auto& e : errors) EXPECT_EQ(e, "");
  // Five connections come back and two are kept, the limit when the config sets none. The server
  // must also see the other three gone, which takes it a moment, hence the wait.
  EXPECT_EQ(pool_->IdleCount(), 2u);
  AwaitSessions(2);
}

// A server that vanishes behind a silent network is found by the system's keep-alive probes,
// since the client sets no time limits of its own.
TEST_P(EitherPoolTest, ConnectionsHaveTcpKeepAliveOn) {
  ASSERT_EQ(pool_->Ping(ctx_).Text(), "");
  // Exactly one matching socket is expected, the idle connection that Ping left and that
  // SessionPort asked over.
  EXPECT_THAT(TimersOfConnectionsFrom(SessionPort()), ::testing::ElementsAre("02"));
}

TEST_P(EitherPoolTest, KilledIdleConnectionsAreReplacedWithOneLineEach) {
  for (int stale : {1, 2}) {
    SCOPED_TRACE(stale);
    std::vector<std::jthread> hold;
    // Statements that sleep at the same time force the pool to open as many connections as this
    // round needs.
    for (int i = 0; i < stale; ++i)
      hold.emplace_back([&] { (void)Text(*pool_, "SELECT SLEEP(0.2) FROM DUAL"); });
    // Joins the threads, so that their connections are back in the pool before they are counted.
    hold.clear();
    ASSERT_EQ(pool_->IdleCount(), static_cast<std::size_t>(stale));
    EXPECT_EQ(db_->KillClientConnections(), stale);
    // Until the server has really ended the sessions, the next statement might still find a live
    // connection.
    AwaitSessions(0);

    ::testing::internal::CaptureStderr();
    // The pool comes upon the dead connections here, logs and drops each one, then runs the
    // statement on a new connection, so the caller sees only the answer.
    auto got = Text(*pool_, "SELECT 'ok' FROM DUAL WHERE ? = 1", {1});
    const std::string log = ::testing::internal::GetCapturedStderr();
    ASSERT_TRUE(got) << got.error().Text();
    EXPECT_EQ(got->value(), "ok");
    // The raw literal is broken off to put a real newline inside the brackets, so "[^...]+" takes
    // the rest of one line and cannot run into the next. As the whole log has to match, two stale
    // connections must give two lines and nothing besides.
    std::string line = R"(\[mysql\] [0-9]{4}/[0-9]{2}/[0-9]{2} [0-9]{2}:[0-9]{2}:[0-9]{2} )"
                       R"(pool\.cpp:[0-9]+: closing bad idle connection: [^)"
                       "\n"
                       R"(]+)"
                       "\n";
    std::string want;
    for (int i = 0; i < stale; ++i) want += line;
    EXPECT_THAT(log, MatchesRegex(want));
    EXPECT_EQ(pool_->IdleCount(), 1u);
    (void)db_->KillClientConnections();
    AwaitSessions(0);
    ::testing::internal::CaptureStderr();
    // The connection killed just above is replaced here with its log line swallowed, so the next
    // round starts from one live idle connection.
    ASSERT_FALSE(pool_->Ping(ctx_));
    (void)::testing::internal::GetCapturedStderr();
  }
}

TEST_P(EitherPoolTest, ConnectionKilledMidStatementFailsOnlyThatStatement) {
  // Filled by the thread and read only after the block has joined it.
  std::optional<Result<std::optional<std::string>>> slow;
  ::testing::internal::CaptureStderr();
  {
    std::jthread runner(
        [&] { slow = Text(*pool_, "SELECT SLEEP(10) FROM DUAL WHERE ? = 1", {1}); });
    // Killed before the statement reached the server, the connection would merely be replaced.
    for (int i = 0; i < 250 && SessionsRunning("SLEEP") == 0; ++i)
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    EXPECT_EQ(db_->KillClientConnections(), 1);
  }
  (void)::testing::internal::GetCapturedStderr();
  ASSERT_TRUE(slow.has_value());
  ASSERT_FALSE(*slow);
  // A broken connection must not pass for a result without rows.
  EXPECT_FALSE(slow->error().Is(ErrNoRows()));
  EXPECT_NE(slow->error().Text(), "");
  // Unlike a connection found dead while idle, this one fails its statement, which is not run
  // again. It does not return to the pool, and the next statement opens another.
  EXPECT_EQ(pool_->IdleCount(), 0u);
  EXPECT_TRUE(Text(*pool_, "SELECT 'again' FROM DUAL").has_value());
}

// Creates the two runs of each test above, named with the suffixes Released and Kept64.
BLOG_POOL_TEST_SUITE(EitherPoolTest);

TEST(PoolIdle, KeepsAsManyIdleConnectionsAsConfigured) {
  BLOG_TEST_DATABASE(db);
  Config config = ConfigOf(db->Settings());
  config.max_idle = 4;
  auto pool = Pool::Open(config);
  ASSERT_TRUE(pool);
  // Two more threads than max_idle, all sleeping at once, so that six connections are opened and
  // two have to be closed on their return.
  constexpr int kThreads = 6;
  std::vector<std::string> errors(kThreads);
  {
    std::vector<std::jthread> threads;
    for (int i = 0; i < kThreads; ++i) {
      threads.emplace_back([&, i] {
        auto got = Text(**pool, "SELECT CONCAT(SLEEP(0.3), CONNECTION_ID()) FROM DUAL");
        if (!got) errors[i] = got.error().Text();
      });
    }
  }
  for (const auto& e : errors) EXPECT_EQ(e, "");
  EXPECT_EQ((*pool)->IdleCount(), 4u);
}

TEST(PoolOpen, LoginAndNetworkFailuresCarryTheReason) {
  BLOG_TEST_DATABASE(db);
  const auto good = ConfigOf(db->Settings());
  struct Case {
    Config config;
    std::string want;  // regular expression for the whole error text
  };
  // Each copy is spoilt in one place, so that its error can have only one cause.
  Config wrong_password = good, no_database = good, refused = good;
  wrong_password.password += "x";
  no_database.database += "_absent";
  // Without rights on the name the server answers 1044 before it looks for the database.
  ASSERT_EQ("", db->Exec("GRANT ALL ON `" + no_database.database + "`.* TO '" + good.user +
                         "'@'127.0.0.1'"));
  // A valid port number with no server expected behind it, so Open accepts it and connecting is
  // what fails.
  refused.port = "1";
  const std::vector<Case> cases = {
      {wrong_password, "Error 1045: Access denied for user '" + good.user + "'@.*"},
      {no_database, "Error 1049: Unknown database '" + no_database.database + "'"},
      {refused, "connect to 127\\.0\\.0\\.1:1: Connection refused"},
  };
  for (const auto& c : cases) {
    auto pool = Pool::Open(c.config);
    // Open succeeds although none of these can log in: the failure comes with the first use, here
    // Ping, and leaves no idle connection.
    ASSERT_TRUE(pool) << pool.error().Text();
    EXPECT_THAT((*pool)->Ping(Context{}).Text(), MatchesRegex(c.want));
    EXPECT_EQ((*pool)->IdleCount(), 0u);
  }
  (void)db->Exec("REVOKE ALL ON `" + no_database.database + "`.* FROM '" + good.user +
                 "'@'127.0.0.1'");
  // These fail in Open itself. 0 and 70000 lie outside 1 to 65535, and " 3306" has a leading space
  // that a lenient number parser would skip.
  for (std::string port : {"", "abc", "0", "70000", " 3306"}) {
    Config bad = good;
    bad.port = port;
    auto pool = Pool::Open(bad);
    ASSERT_FALSE(pool) << port;
    EXPECT_THAT(pool.error().Text(), StartsWith("invalid port"));
  }
}

}  // namespace
}  // namespace platform::mysql
