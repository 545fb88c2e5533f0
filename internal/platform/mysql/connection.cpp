/*
 * Logs in to a MariaDB or MySQL server and runs statements over that one connection. Run sends a
 * statement without parameters as text and prepares one with parameters, keeping it for reuse if
 * the cache has room for any. On a fiber, the wrappers below drive the library's start and
 * continue calls through ToTheEnd, which waits in Await. Errors of the library pass through
 * Failure after login, which decides whether the connection may be used again and whether the
 * statement may be retried. A result must be read off or freed before the next command is sent.
 */
#include "internal/platform/mysql/connection.hpp"

#include <atomic>

#include <mariadb/errmsg.h>
#include <mariadb/mysql.h>
#include <mariadb/mysqld_error.h>
#include <netdb.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <chrono>
#include <cstring>
#include <optional>
#include <vector>

#include "internal/platform/fiber/fiber.hpp"
#include "internal/platform/mysql/binding.hpp"
#include "internal/platform/mysql/diagnostic.hpp"
#include "internal/platform/mysql/errors.hpp"

namespace platform::mysql {

namespace {

// The largest packet the client accepts from the server; its own are kept under 4 MiB above.
constexpr unsigned long kMaxReceivedPacket = 1024UL * 1024 * 1024;

// The login methods a client may answer with: the server's native one and its SHA-256 based
// ones. Clear-text and pre-4.1 passwords are never sent.
constexpr const char* kLoginMethods = "mysql_native_password,caching_sha2_password,sha256_password";

// The client library numbers its own errors in two ranges; a code outside both came from the
// server. Failure relies on this, because a server error usually leaves the session in order.
bool IsClientError(unsigned code) {
  return (code >= CR_MIN_ERROR && code <= CR_MAX_ERROR) ||
         (code >= CER_MIN_ERROR && code <= CER_MAX_ERROR);
}

// Errors after which the server ends the session itself.
bool EndsSession(unsigned code) {
  constexpr unsigned kServerShutdown = 1053;
  constexpr unsigned kConnectionKilled = 1927;
  return code == kServerShutdown || code == kConnectionKilled;
}

std::string ServerError(unsigned code, const char* message) {
  return "Error " + std::to_string(code) + ": " + message;
}

std::string SystemReason(int code) {
  // Name lookup codes are negative in glibc while errno values are positive, so the sign tells
  // which table to ask.
  if (code < 0) return gai_strerror(code);
  char buf[256];
  // The GNU form returns the text, which need not be in the buffer, so the returned pointer is
  // what counts.
  return strerror_r(code, buf, sizeof buf);
}

// The library's network messages end with the system's error number, as "(111)" or
// "system error: 104"; the caller wants the system's own words for it.
std::string NetworkReason(std::string_view message) {
  std::string_view digits;
  if (const auto at = message.rfind("system error: "); at != std::string_view::npos) {
    // The marker is 14 characters long, so the digits start right behind it.
    digits = message.substr(at + 14);
  } else if (message.ends_with(')')) {
    // In "failed (111)" the bracket opens at 7 and the size is 12, so 12 - 7 - 2 = 3 characters
    // are taken: "111".
    if (const auto open = message.rfind('('); open != std::string_view::npos)
      digits = message.substr(open + 1, message.size() - open - 2);
  }
  int code = 0;
  const auto [end, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), code);
  // Without a usable number the library's message is kept as it is. A message that merely ends in
  // a bracketed word comes out here too.
  if (digits.empty() || ec != std::errc() || code == 0) return std::string(message);
  (void)end;
  return SystemReason(code);
}

// The library connects without blocking and, when the connection is refused or times out,
// reports only that the connect was in progress. A blocking connect of our own finds the
// system's reason; it runs only after a failure, so a server that answers is never probed.
std::string ProbeReason(const std::string& host, unsigned port) {
  addrinfo hints{};
  hints.ai_socktype = SOCK_STREAM;
  addrinfo* found = nullptr;
  if (const int rc = getaddrinfo(host.c_str(), std::to_string(port).c_str(), &hints, &found))
    return gai_strerror(rc);
  std::unique_ptr<addrinfo, decltype(&freeaddrinfo)> list(found, freeaddrinfo);
  int reason = 0;
  // The addresses are tried in turn and the last failure is kept. A connect that succeeds clears
  // it, and the empty result tells ConnectError that there is no better reason to give.
  for (const addrinfo* a = found; a; a = a->ai_next) {
    const int fd = socket(a->ai_family, a->ai_socktype | SOCK_CLOEXEC, a->ai_protocol);
    if (fd < 0) {
      reason = errno;
      continue;
    }
    const int rc = connect(fd, a->ai_addr, a->ai_addrlen);
    reason = rc == 0 ? 0 : errno;
    close(fd);
    if (rc == 0) break;
  }
  return reason == 0 ? std::string() : SystemReason(reason);
}

std::string ConnectError(MYSQL* m, const Config& config, unsigned port) {
  const unsigned code = mysql_errno(m);
  const char* message = mysql_error(m);
  // The server answered and refused, for example over a wrong password, so its own code and words
  // are reported and no network reason is looked for.
  if (!IsClientError(code)) return ServerError(code, message);
  switch (code) {
    case CR_UNKNOWN_HOST:
      return "lookup " + config.host + ": " + NetworkReason(message);
    case CR_CONN_HOST_ERROR:
    case CR_CONNECTION_ERROR: {
      std::string reason = NetworkReason(message);
      // NetworkReason gives words rather than a number, so the comparison is made with the
      // system's words for the same code.
      if (reason == SystemReason(EINPROGRESS)) {
        if (auto probed = ProbeReason(config.host, port); !probed.empty()) reason = probed;
      }
      return "connect to " + config.host + ":" + std::to_string(port) + ": " + reason;
    }
    case CR_IPSOCK_ERROR:
    case CR_SOCKET_CREATE_ERROR:
    case CR_SERVER_LOST:
    case CR_SERVER_LOST_EXTENDED:
    case CR_SERVER_GONE_ERROR:
      return "connect to " + config.host + ":" + std::to_string(port) + ": " +
             NetworkReason(message);
    case CR_MALFORMED_PACKET:
      Diagnose("malformed packet");
      return "malformed packet";
    case CR_AUTH_PLUGIN_CANNOT_LOAD:
    case CR_AUTH_PLUGIN_ERR:
    case CR_PLUGIN_NOT_ALLOWED:
      Diagnose(message);
      return message;
    default:
      return message;
  }
}

std::vector<std::string> ColumnNames(MYSQL_RES* res) {
  const unsigned n = mysql_num_fields(res);
  const MYSQL_FIELD* fields = mysql_fetch_fields(res);
  std::vector<std::string> names;
  names.reserve(n);
  for (unsigned i = 0; i < n; ++i) names.emplace_back(fields[i].name, fields[i].name_length);
  return names;
}

// Waits for what the client library asked to wait for, and tells it what came.
int Await(MYSQL* m, int status) {
  unsigned events = 0;
  if (status & MYSQL_WAIT_READ) events |= fiber::kReadable;
  if (status & MYSQL_WAIT_WRITE) events |= fiber::kWritable;
  std::optional<std::chrono::milliseconds> timeout;
  // The library sets this bit when a time limit applies and holds the length of it; without the
  // bit no limit is passed on.
  if (status & MYSQL_WAIT_TIMEOUT)
    timeout = std::chrono::milliseconds(mysql_get_timeout_value_ms(m));
  const unsigned ready = fiber::Wait(mysql_get_socket(m), events, timeout);
  int came = 0;
  if (ready & fiber::kReadable) came |= MYSQL_WAIT_READ;
  if (ready & fiber::kWritable) came |= MYSQL_WAIT_WRITE;
  // When neither event came, the library is told that the time ran out, so that it can end the
  // call by its own rules.
  return came ? came : MYSQL_WAIT_TIMEOUT;
}

// Runs a call of the client library's non-blocking kind to its end, waiting between steps.
template <class Result, class Start, class Carry>
Result ToTheEnd(MYSQL* m, Start start, Carry carry) {
  // A status of 0 means that the call is finished and the result is set; otherwise its bits name
  // what to wait for. If start gives MYSQL_WAIT_READ, Await returns once the socket is readable
  // and carry goes on from there. The arguments captured by the callers must stay valid until the
  // loop ends.
  Result result{};
  for (int status = start(&result); status != 0;) status = carry(&result, Await(m, status));
  return result;
}

// On a fiber, every round trip to the server lets go of the thread while it waits; elsewhere
// these are the library's blocking calls.

MYSQL* RealConnect(MYSQL* m, const Config& config, const char* database, unsigned port) {
  if (!fiber::OnFiber())
    return mysql_real_connect(m, config.host.c_str(), config.user.c_str(), config.password.c_str(),
                              database, port, nullptr, 0);
  return ToTheEnd<MYSQL*>(
      m,
      [&](MYSQL** result) {
        return mysql_real_connect_start(result, m, config.host.c_str(), config.user.c_str(),
                                        config.password.c_str(), database, port, nullptr, 0);
      },
      [&](MYSQL** result, int ready) { return mysql_real_connect_cont(result, m, ready); });
}

int RealQuery(MYSQL* m, std::string_view sql) {
  if (!fiber::OnFiber()) return mysql_real_query(m, sql.data(), sql.size());
  return ToTheEnd<int>(
      m, [&](int* result) { return mysql_real_query_start(result, m, sql.data(), sql.size()); },
      [&](int* result, int ready) { return mysql_real_query_cont(result, m, ready); });
}

// Null means either the end of the rows or a failure, so the caller has to look at mysql_errno
// afterwards. Rows are streamed, which is why fetching one may have to wait for the network.
MYSQL_ROW FetchRow(MYSQL* m, MYSQL_RES* res) {
  if (!fiber::OnFiber()) return mysql_fetch_row(res);
  return ToTheEnd<MYSQL_ROW>(
      m, [&](MYSQL_ROW* result) { return mysql_fetch_row_start(result, res); },
      [&](MYSQL_ROW* result, int ready) { return mysql_fetch_row_cont(result, res, ready); });
}

int PingServer(MYSQL* m) {
  if (!fiber::OnFiber()) return mysql_ping(m);
  return ToTheEnd<int>(
      m, [&](int* result) { return mysql_ping_start(result, m); },
      [&](int* result, int ready) { return mysql_ping_cont(result, m, ready); });
}

int StmtPrepare(MYSQL* m, MYSQL_STMT* stmt, std::string_view sql) {
  if (!fiber::OnFiber()) return mysql_stmt_prepare(stmt, sql.data(), sql.size());
  return ToTheEnd<int>(
      m,
      [&](int* result) { return mysql_stmt_prepare_start(result, stmt, sql.data(), sql.size()); },
      [&](int* result, int ready) { return mysql_stmt_prepare_cont(result, stmt, ready); });
}

my_bool StmtReset(MYSQL* m, MYSQL_STMT* stmt) {
  if (!fiber::OnFiber()) return mysql_stmt_reset(stmt);
  return ToTheEnd<my_bool>(
      m, [&](my_bool* result) { return mysql_stmt_reset_start(result, stmt); },
      [&](my_bool* result, int ready) { return mysql_stmt_reset_cont(result, stmt, ready); });
}

int StmtExecute(MYSQL* m, MYSQL_STMT* stmt) {
  if (!fiber::OnFiber()) return mysql_stmt_execute(stmt);
  return ToTheEnd<int>(
      m, [&](int* result) { return mysql_stmt_execute_start(result, stmt); },
      [&](int* result, int ready) { return mysql_stmt_execute_cont(result, stmt, ready); });
}

int StmtFetch(MYSQL* m, MYSQL_STMT* stmt) {
  if (!fiber::OnFiber()) return mysql_stmt_fetch(stmt);
  return ToTheEnd<int>(
      m, [&](int* result) { return mysql_stmt_fetch_start(result, stmt); },
      [&](int* result, int ready) { return mysql_stmt_fetch_cont(result, stmt, ready); });
}

// Freeing a result set that still has rows on the wire reads them off, so the connection is
// ready for the next statement.
class ResultFreer {
 public:
  explicit ResultFreer(MYSQL* m) : m_(m) {}
  void operator()(MYSQL_RES* r) const {
    if (!fiber::OnFiber()) return mysql_free_result(r);
    for (int status = mysql_free_result_start(r); status != 0;)
      status = mysql_free_result_cont(r, Await(m_, status));
  }

 private:
  // Borrowed, for Await to find the socket; a result has to be freed before its connection is
  // closed.
  MYSQL* m_;
};
using ResultPtr = std::unique_ptr<MYSQL_RES, ResultFreer>;

}  // namespace

Result<std::unique_ptr<Connection>> Connection::Open(const Config& config, unsigned port) {
  MYSQL* m = mysql_init(nullptr);
  if (!m) return Fail(Error("out of memory"));
  // The handle belongs to the connection object from here on, so a failed login closes it through
  // the destructor.
  auto conn = std::make_unique<Connection>(Key{}, m, config.statement_cache);

  const unsigned protocol = MYSQL_PROTOCOL_TCP;
  const my_bool off = 0;
  const unsigned no_local_files = 0;
  // These options have to be set before connecting. Reconnecting is off because a new session
  // brought up unnoticed would lack the prepared statements and settings of the old one, and local
  // files are refused to statements that ask for them.
  mysql_optionsv(m, MYSQL_OPT_PROTOCOL, &protocol);
  mysql_optionsv(m, MYSQL_SET_CHARSET_NAME, "utf8mb4");
  mysql_optionsv(m, MYSQL_OPT_RECONNECT, &off);
  mysql_optionsv(m, MYSQL_OPT_SSL_ENFORCE, &off);
  mysql_optionsv(m, MYSQL_OPT_LOCAL_INFILE, &no_local_files);
  mysql_optionsv(m, MYSQL_OPT_MAX_ALLOWED_PACKET, &kMaxReceivedPacket);
  mysql_optionsv(m, MARIADB_OPT_RESTRICTED_AUTH, kLoginMethods);
  // Lets statements run without blocking (StmtExecute); blocking calls work as before.
  mysql_optionsv(m, MYSQL_OPT_NONBLOCK, static_cast<void*>(nullptr));

  // Null logs in without choosing a default database.
  const char* database = config.database.empty() ? nullptr : config.database.c_str();
  if (!RealConnect(m, config, database, port)) return Fail(Error(ConnectError(m, config, port)));

  // Dead peers behind a silent network are found by the system's keep-alive probes.
  const int on = 1;
  setsockopt(mysql_get_socket(m), SOL_SOCKET, SO_KEEPALIVE, &on, sizeof on);
  return conn;
}

namespace {
// Counts the Connection objects alive, including one whose login is still under way.
std::atomic<std::size_t> openConnections{0};
}  // namespace

Connection::Connection(Key, st_mysql* m, std::size_t statement_cache)
    : m_(m), statements_(statement_cache) {
  ++openConnections;
}

Connection::~Connection() {
  mysql_close(m_);
  --openConnections;
}

// The number is a snapshot that guards no other data, so relaxed order is enough.
std::size_t Connection::OpenCount() { return openConnections.load(std::memory_order_relaxed); }

std::uint64_t Connection::SessionID() const { return mysql_thread_id(m_); }

// Either sign is enough to rule a connection out: Failure marked it, or the library has closed its
// socket by itself.
bool Connection::Usable() const {
  return !broken_ && mysql_get_socket(m_) != MARIADB_INVALID_SOCKET;
}

// Nothing is empty here by mistake: no value means that the connection is fit for use, and a text
// says why it is not.
std::optional<std::string> Connection::CheckIdle() {
  const auto fd = mysql_get_socket(m_);
  if (fd == MARIADB_INVALID_SOCKET) return "connection already closed";
  char byte;
  ssize_t n = -1;
  for (int tries = 0; tries < 3; ++tries) {
    // An idle connection should have nothing to read, so EAGAIN is the good answer. Zero means
    // that the server closed its end, and a byte means that it sent something unasked, which the
    // next statement would take for its reply. Peeking takes nothing from the stream, and the flag
    // keeps the call from blocking.
    n = recv(fd, &byte, 1, MSG_PEEK | MSG_DONTWAIT);
    if (n >= 0 || errno != EINTR) break;
  }
  if (n == 0) return "EOF";
  if (n > 0) return "unexpected read from the server";
  if (errno == EAGAIN || errno == EWOULDBLOCK) return std::nullopt;
  return SystemReason(errno);
}

// `unsent` says that the statement cannot have reached the server. It matters for
// CR_SERVER_GONE_ERROR alone: when the connection is lost later, the server may already have run
// the statement, and repeating it could apply it twice.
Outcome Connection::Failure(unsigned code, const char* message, bool unsent) {
  if (!IsClientError(code)) {
    if (EndsSession(code)) broken_ = true;
    if (code == ER_LOCK_DEADLOCK) return {.error = ErrDeadlock()};
    return {.error = Error(ServerError(code, message))};
  }
  // After an error of the client library it is unclear how far the exchange got, so the connection
  // is given up whichever code it was.
  broken_ = true;
  switch (code) {
    case CR_SERVER_GONE_ERROR:
      Diagnose(message);
      return {.error = ErrInvalidConnection(), .retry = unsent};
    case CR_MALFORMED_PACKET:
      Diagnose("malformed packet");
      return {.error = ErrInvalidConnection()};
    case CR_SERVER_LOST:
    case CR_SERVER_LOST_EXTENDED:
    case CR_ERR_NET_READ:
    case CR_ERR_NET_WRITE:
      Diagnose(message);
      return {.error = ErrInvalidConnection()};
    default:
      return {.error = Error(message)};
  }
}

Outcome Connection::Ping() {
  if (PingServer(m_) != 0) {
    const unsigned code = mysql_errno(m_);
    return Failure(code, mysql_error(m_), code == CR_SERVER_GONE_ERROR);
  }
  return {};
}

Outcome Connection::Run(std::string_view sql, std::span<const Param> params,
                        const RowHandler* each) {
  // Nothing has been sent yet, so the statement can be retried on another connection whatever it
  // does.
  if (mysql_get_socket(m_) == MARIADB_INVALID_SOCKET) {
    broken_ = true;
    Diagnose(ErrInvalidConnection().Text());
    return {.error = ErrInvalidConnection(), .retry = true};
  }
  return params.empty() ? RunText(sql, each) : RunPrepared(sql, params, each);
}

// Runs several statements from one text and throws their rows away. It stops at the first failure,
// and the statements before it have already been carried out.
Outcome Connection::RunScript(std::string_view sql) {
  if (mysql_set_server_option(m_, MYSQL_OPTION_MULTI_STATEMENTS_ON) != 0)
    return Failure(mysql_errno(m_), mysql_error(m_), false);
  if (mysql_real_query(m_, sql.data(), sql.size()) != 0)
    return Failure(mysql_errno(m_), mysql_error(m_), false);
  for (;;) {
    // Each result has to be taken before the next can be asked for. Null with a field count of 0
    // is a statement without rows; null with columns is a result that could not be read.
    if (MYSQL_RES* res = mysql_store_result(m_)) {
      mysql_free_result(res);
    } else if (mysql_field_count(m_) != 0) {
      return Failure(mysql_errno(m_), mysql_error(m_), false);
    }
    // 0 means that another result follows, -1 that the script is done, and a positive value that
    // the next statement failed. Two inserts give 0 and then -1.
    const int next = mysql_next_result(m_);
    if (next > 0) return Failure(mysql_errno(m_), mysql_error(m_), false);
    if (next < 0) return {};
  }
}

Outcome Connection::RunText(std::string_view sql, const RowHandler* each) {
  if (RealQuery(m_, sql) != 0) {
    const unsigned code = mysql_errno(m_);
    return Failure(code, mysql_error(m_), code == CR_SERVER_GONE_ERROR);
  }
  // Rows are streamed rather than collected, so memory stays small, but the connection is taken
  // until the result is freed. On an early return the deleter reads off what is left.
  ResultPtr res(mysql_use_result(m_), ResultFreer(m_));
  if (!res) {
    if (mysql_field_count(m_) != 0) return Failure(mysql_errno(m_), mysql_error(m_), false);
    Outcome done;
    done.insert_id = static_cast<std::int64_t>(mysql_insert_id(m_));
    return done;
  }
  if (!each) return {};

  const auto names = ColumnNames(res.get());
  std::vector<std::optional<std::string_view>> cells(names.size());
  // The cells point into the library's row, which lasts until the next fetch, so a handler must
  // copy what it wants to keep. Lengths are taken from the library because a value may hold zero
  // bytes, and a null pointer is SQL NULL, distinct from an empty text.
  while (MYSQL_ROW row = FetchRow(m_, res.get())) {
    const unsigned long* lengths = mysql_fetch_lengths(res.get());
    for (std::size_t i = 0; i < cells.size(); ++i) {
      if (row[i])
        cells[i].emplace(row[i], lengths[i]);
      else
        cells[i].reset();
    }
    // The handler's own error goes back as it is and does not mark the connection broken.
    if (auto err = (*each)(Row(cells, names))) return {.error = err};
  }
  if (mysql_errno(m_) != 0) return Failure(mysql_errno(m_), mysql_error(m_), false);
  return {};
}

Outcome Connection::StatementFailure(MYSQL_STMT* stmt, bool unsent) {
  const unsigned code = mysql_stmt_errno(stmt);
  return Failure(code, mysql_stmt_error(stmt), unsent && code == CR_SERVER_GONE_ERROR);
}

Outcome Connection::RunPrepared(std::string_view sql, std::span<const Param> params,
                                const RowHandler* each) {
  // With no room for kept statements, this one is closed when the pointer goes out of scope.
  if (statements_.Capacity() == 0) {
    StmtPtr stmt;
    if (Outcome failed = Prepare(sql, stmt); failed.error) return failed;
    return Execute(stmt.get(), params, each, nullptr);
  }
  if (MYSQL_STMT* kept = statements_.Find(sql)) {
    bool gone = false;
    // `gone` is asked for with kept statements alone; one prepared a moment ago that the server
    // does not know is an ordinary failure.
    Outcome done = Execute(kept, params, each, &gone);
    if (!gone) return Settle(sql, kept, std::move(done));
    // The server released it behind our back: prepared again, once.
    statements_.Drop(sql);
  }
  StmtPtr fresh;
  if (Outcome failed = Prepare(sql, fresh); failed.error) return failed;
  // The cache takes ownership before the execution, and Settle drops the statement again if it
  // cannot be reset after a failure.
  MYSQL_STMT* stmt = statements_.Keep(sql, std::move(fresh));
  return Settle(sql, stmt, Execute(stmt, params, each, nullptr));
}

Outcome Connection::Prepare(std::string_view sql, StmtPtr& stmt) {
  // At most two attempts. With three statements kept, hitting the server's limit clears them and
  // prepares once more, and the second failure is returned. With none kept there is nothing to
  // free, so the first failure is final.
  for (bool may_free = statements_.Size() > 0;; may_free = false) {
    stmt.reset(mysql_stmt_init(m_));
    if (!stmt) return {.error = Error("out of memory")};
    if (StmtPrepare(m_, stmt.get(), sql) == 0) return {};
    // The server counts the statements of all sessions against one limit: the ones this
    // connection keeps give way to the one it needs now.
    if (!may_free || mysql_stmt_errno(stmt.get()) != ER_MAX_PREPARED_STMT_COUNT_REACHED)
      return StatementFailure(stmt.get(), true);
    statements_.Clear();
  }
}

// A kept statement that failed part-way is reset, which reads off rows still unread and clears
// what the server holds for it, so that its next use starts clean; one that cannot be reset is
// closed. (On a broken connection it goes with the connection.)
Outcome Connection::Settle(std::string_view sql, MYSQL_STMT* stmt, Outcome done) {
  // A run that succeeded has read its rows to the end and needs no reset, which saves a round
  // trip.
  if (done.error && Usable() && StmtReset(m_, stmt) != 0) statements_.Drop(sql);
  return done;
}

Outcome Connection::Execute(MYSQL_STMT* stmt, std::span<const Param> params, const RowHandler* each,
                            bool* gone) {
  // The library reads as many binds as the statement has parameters, so a shorter list would be
  // read past its end. Nothing has been sent at this point, and the connection stays usable.
  if (const auto wanted = mysql_stmt_param_count(stmt); wanted != params.size())
    return {.error = Error("the statement takes " + std::to_string(wanted) + " parameters, but " +
                           std::to_string(params.size()) + " were given")};

  // The binds point into this object and into the callers' text, so both have to live until the
  // execution is over. A text of 65535 bytes is bound directly, while one of 65536 is left without
  // a buffer and sent in pieces, after the binding and before the execution, as the library
  // requires.
  ParamBinding binding(params);
  if (mysql_stmt_bind_param(stmt, binding.Binds()) != 0) return StatementFailure(stmt, false);
  if (!SendLongValues(stmt, params, binding.LongValues())) return StatementFailure(stmt, true);
  if (StmtExecute(m_, stmt) != 0) {
    // The server no longer knows the handle and so has not run the statement, which makes
    // preparing and running it again harmless.
    if (gone && mysql_stmt_errno(stmt) == ER_UNKNOWN_STMT_HANDLER) {
      *gone = true;
      return {};
    }
    return StatementFailure(stmt, true);
  }

  Outcome done;
  done.insert_id = static_cast<std::int64_t>(mysql_stmt_insert_id(stmt));
  // No metadata and no error means that the statement gives no rows, as an insert does.
  ResultPtr meta(mysql_stmt_result_metadata(stmt), ResultFreer(m_));
  if (!meta) {
    if (mysql_stmt_errno(stmt) != 0) return StatementFailure(stmt, false);
    return done;
  }
  // Rows nobody asked for are read off all the same, so that the statement can run again.
  static const RowHandler ignore = [](const Row&) { return Error{}; };
  if (Outcome read = FetchPreparedRows(stmt, meta.get(), each ? *each : ignore); read.error)
    return read;
  return done;
}

Outcome Connection::FetchPreparedRows(MYSQL_STMT* stmt, MYSQL_RES* meta, const RowHandler& each) {
  const auto names = ColumnNames(meta);
  ResultBinding result(names.size());
  if (!result.Bind(stmt)) return StatementFailure(stmt, false);
  for (;;) {
    const int rc = StmtFetch(m_, stmt);
    if (rc == MYSQL_NO_DATA) return {};
    // MYSQL_DATA_TRUNCATED is not a failure and goes on below: a 300-byte value in a 256-byte
    // buffer reports its length as 300, and FetchLongValues grows the buffer and fetches that
    // column again.
    if (rc == 1) return StatementFailure(stmt, false);
    bool grown = false;
    if (!result.FetchLongValues(stmt, grown)) return StatementFailure(stmt, false);
    // The cells point into the column buffers, which the next fetch overwrites, so the handler
    // must copy what it keeps. An error from it ends the reading with rows still unread, which
    // Settle clears for a kept statement.
    if (auto err = each(Row(result.Cells(), names))) return {.error = err};
    // The grown buffers take the place of the bound ones for the rows still to come.
    if (grown && !result.Bind(stmt)) return StatementFailure(stmt, false);
  }
}

}  // namespace platform::mysql
