#include "internal/platform/mysql/connection.hpp"

#include <mariadb/errmsg.h>
#include <mariadb/mysql.h>
#include <netdb.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <cstring>
#include <vector>

#include "internal/platform/mysql/diagnostic.hpp"
#include "internal/platform/mysql/errors.hpp"

namespace platform::mysql {

namespace {

// Values at least this long go to the server in pieces ahead of the execution, so that no
// packet the client sends outgrows the 4 MiB limit however long a value is.
constexpr std::size_t kLongValue = 64 * 1024;
constexpr std::size_t kPiece = 1024 * 1024;
// Room for most columns; a longer value is fetched again into a buffer of its own size.
constexpr std::size_t kColumnBuffer = 256;
// The largest packet the client accepts from the server; its own are kept under 4 MiB above.
constexpr unsigned long kMaxReceivedPacket = 1024UL * 1024 * 1024;

// The login methods a client may answer with: the server's native one and its SHA-256 based
// ones. Clear-text and pre-4.1 passwords are never sent.
constexpr const char* kLoginMethods = "mysql_native_password,caching_sha2_password,sha256_password";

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
  if (code < 0) return gai_strerror(code);
  char buf[256];
  return strerror_r(code, buf, sizeof buf);
}

// The library's network messages end with the system's error number, as "(111)" or
// "system error: 104"; the caller wants the system's own words for it.
std::string NetworkReason(std::string_view message) {
  std::string_view digits;
  if (const auto at = message.rfind("system error: "); at != std::string_view::npos) {
    digits = message.substr(at + 14);
  } else if (message.ends_with(')')) {
    if (const auto open = message.rfind('('); open != std::string_view::npos)
      digits = message.substr(open + 1, message.size() - open - 2);
  }
  int code = 0;
  const auto [end, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), code);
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
  if (!IsClientError(code)) return ServerError(code, message);
  switch (code) {
    case CR_UNKNOWN_HOST:
      return "lookup " + config.host + ": " + NetworkReason(message);
    case CR_CONN_HOST_ERROR:
    case CR_CONNECTION_ERROR: {
      std::string reason = NetworkReason(message);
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

struct StmtCloser {
  void operator()(MYSQL_STMT* s) const { mysql_stmt_close(s); }
};
using StmtPtr = std::unique_ptr<MYSQL_STMT, StmtCloser>;

// Freeing a result set that still has rows on the wire reads them off, so the connection is
// ready for the next statement.
struct ResultFreer {
  void operator()(MYSQL_RES* r) const { mysql_free_result(r); }
};
using ResultPtr = std::unique_ptr<MYSQL_RES, ResultFreer>;

std::vector<std::string> ColumnNames(MYSQL_RES* res) {
  const unsigned n = mysql_num_fields(res);
  const MYSQL_FIELD* fields = mysql_fetch_fields(res);
  std::vector<std::string> names;
  names.reserve(n);
  for (unsigned i = 0; i < n; ++i) names.emplace_back(fields[i].name, fields[i].name_length);
  return names;
}

}  // namespace

Result<std::unique_ptr<Connection>> Connection::Open(const Config& config, unsigned port) {
  MYSQL* m = mysql_init(nullptr);
  if (!m) return Fail(Error("out of memory"));
  auto conn = std::make_unique<Connection>(Key{}, m);

  const unsigned protocol = MYSQL_PROTOCOL_TCP;
  const my_bool off = 0;
  const unsigned no_local_files = 0;
  mysql_optionsv(m, MYSQL_OPT_PROTOCOL, &protocol);
  mysql_optionsv(m, MYSQL_SET_CHARSET_NAME, "utf8mb4");
  mysql_optionsv(m, MYSQL_OPT_RECONNECT, &off);
  mysql_optionsv(m, MYSQL_OPT_SSL_ENFORCE, &off);
  mysql_optionsv(m, MYSQL_OPT_LOCAL_INFILE, &no_local_files);
  mysql_optionsv(m, MYSQL_OPT_MAX_ALLOWED_PACKET, &kMaxReceivedPacket);
  mysql_optionsv(m, MARIADB_OPT_RESTRICTED_AUTH, kLoginMethods);

  const char* database = config.database.empty() ? nullptr : config.database.c_str();
  if (!mysql_real_connect(m, config.host.c_str(), config.user.c_str(), config.password.c_str(),
                          database, port, nullptr, 0))
    return Fail(Error(ConnectError(m, config, port)));

  // Dead peers behind a silent network are found by the system's keep-alive probes.
  const int on = 1;
  setsockopt(mysql_get_socket(m), SOL_SOCKET, SO_KEEPALIVE, &on, sizeof on);
  return conn;
}

Connection::~Connection() { mysql_close(m_); }

bool Connection::Usable() const {
  return !broken_ && mysql_get_socket(m_) != MARIADB_INVALID_SOCKET;
}

std::optional<std::string> Connection::CheckIdle() {
  const auto fd = mysql_get_socket(m_);
  if (fd == MARIADB_INVALID_SOCKET) return "connection already closed";
  char byte;
  ssize_t n = -1;
  for (int tries = 0; tries < 3; ++tries) {
    n = recv(fd, &byte, 1, MSG_PEEK | MSG_DONTWAIT);
    if (n >= 0 || errno != EINTR) break;
  }
  if (n == 0) return "EOF";
  if (n > 0) return "unexpected read from the server";
  if (errno == EAGAIN || errno == EWOULDBLOCK) return std::nullopt;
  return SystemReason(errno);
}

Outcome Connection::Failure(unsigned code, const char* message, bool unsent) {
  if (!IsClientError(code)) {
    if (EndsSession(code)) broken_ = true;
    return {.error = Error(ServerError(code, message))};
  }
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
  if (mysql_ping(m_) != 0) {
    const unsigned code = mysql_errno(m_);
    return Failure(code, mysql_error(m_), code == CR_SERVER_GONE_ERROR);
  }
  return {};
}

Outcome Connection::Run(std::string_view sql, std::span<const Param> params,
                        const RowHandler* each) {
  if (mysql_get_socket(m_) == MARIADB_INVALID_SOCKET) {
    broken_ = true;
    Diagnose(ErrInvalidConnection().Text());
    return {.error = ErrInvalidConnection(), .retry = true};
  }
  return params.empty() ? RunText(sql, each) : RunPrepared(sql, params, each);
}

Outcome Connection::RunText(std::string_view sql, const RowHandler* each) {
  if (mysql_real_query(m_, sql.data(), sql.size()) != 0) {
    const unsigned code = mysql_errno(m_);
    return Failure(code, mysql_error(m_), code == CR_SERVER_GONE_ERROR);
  }
  ResultPtr res(mysql_use_result(m_));
  if (!res) {
    if (mysql_field_count(m_) != 0) return Failure(mysql_errno(m_), mysql_error(m_), false);
    Outcome done;
    done.insert_id = static_cast<std::int64_t>(mysql_insert_id(m_));
    return done;
  }
  if (!each) return {};

  const auto names = ColumnNames(res.get());
  std::vector<std::optional<std::string_view>> cells(names.size());
  while (MYSQL_ROW row = mysql_fetch_row(res.get())) {
    const unsigned long* lengths = mysql_fetch_lengths(res.get());
    for (std::size_t i = 0; i < cells.size(); ++i) {
      if (row[i])
        cells[i].emplace(row[i], lengths[i]);
      else
        cells[i].reset();
    }
    if (auto err = (*each)(Row(cells, names))) return {.error = err};
  }
  if (mysql_errno(m_) != 0) return Failure(mysql_errno(m_), mysql_error(m_), false);
  return {};
}

Outcome Connection::RunPrepared(std::string_view sql, std::span<const Param> params,
                                const RowHandler* each) {
  StmtPtr stmt(mysql_stmt_init(m_));
  if (!stmt) return {.error = Error("out of memory")};
  auto failure = [&](bool unsent) {
    const unsigned code = mysql_stmt_errno(stmt.get());
    return Failure(code, mysql_stmt_error(stmt.get()), unsent && code == CR_SERVER_GONE_ERROR);
  };
  if (mysql_stmt_prepare(stmt.get(), sql.data(), sql.size()) != 0) return failure(true);
  if (mysql_stmt_param_count(stmt.get()) != params.size())
    return {.error =
                Error("the statement takes " + std::to_string(mysql_stmt_param_count(stmt.get())) +
                      " parameters, but " + std::to_string(params.size()) + " were given")};

  const std::size_t n = params.size();
  std::vector<MYSQL_BIND> binds(n);
  std::vector<long long> ints(n);
  std::vector<signed char> flags(n);
  std::vector<std::size_t> long_values;
  for (std::size_t i = 0; i < n; ++i) {
    MYSQL_BIND& b = binds[i];
    std::memset(&b, 0, sizeof b);
    const auto& v = params[i].Get();
    if (std::holds_alternative<std::monostate>(v)) {
      b.buffer_type = MYSQL_TYPE_NULL;
    } else if (const auto* num = std::get_if<std::int64_t>(&v)) {
      ints[i] = *num;
      b.buffer_type = MYSQL_TYPE_LONGLONG;
      b.buffer = &ints[i];
    } else if (const auto* flag = std::get_if<bool>(&v)) {
      flags[i] = *flag ? 1 : 0;
      b.buffer_type = MYSQL_TYPE_TINY;
      b.buffer = &flags[i];
    } else {
      const auto text = std::get<std::string_view>(v);
      b.buffer_type = MYSQL_TYPE_STRING;
      if (text.size() >= kLongValue) {
        long_values.push_back(i);
      } else {
        b.buffer = const_cast<char*>(text.data());
        b.buffer_length = text.size();
      }
    }
  }
  if (mysql_stmt_bind_param(stmt.get(), binds.data()) != 0) return failure(false);
  for (const std::size_t i : long_values) {
    const auto text = std::get<std::string_view>(params[i].Get());
    for (std::size_t at = 0; at < text.size(); at += kPiece) {
      const auto piece = text.substr(at, kPiece);
      if (mysql_stmt_send_long_data(stmt.get(), static_cast<unsigned>(i), piece.data(),
                                    piece.size()) != 0)
        return failure(true);
    }
  }
  if (mysql_stmt_execute(stmt.get()) != 0) return failure(true);

  Outcome done;
  done.insert_id = static_cast<std::int64_t>(mysql_stmt_insert_id(stmt.get()));
  ResultPtr meta(mysql_stmt_result_metadata(stmt.get()));
  if (!meta) {
    if (mysql_stmt_errno(stmt.get()) != 0) return failure(false);
    return done;
  }
  if (!each) return done;

  const auto names = ColumnNames(meta.get());
  const std::size_t columns = names.size();
  struct Column {
    std::vector<char> buffer = std::vector<char>(kColumnBuffer);
    unsigned long length = 0;
    my_bool is_null = 0;
    my_bool truncated = 0;
  };
  std::vector<Column> cols(columns);
  std::vector<MYSQL_BIND> out(columns);
  auto bind_results = [&] {
    for (std::size_t i = 0; i < columns; ++i) {
      std::memset(&out[i], 0, sizeof out[i]);
      out[i].buffer_type = MYSQL_TYPE_STRING;
      out[i].buffer = cols[i].buffer.data();
      out[i].buffer_length = cols[i].buffer.size();
      out[i].length = &cols[i].length;
      out[i].is_null = &cols[i].is_null;
      out[i].error = &cols[i].truncated;
    }
    return mysql_stmt_bind_result(stmt.get(), out.data()) == 0;
  };
  if (!bind_results()) return failure(false);

  std::vector<std::optional<std::string_view>> cells(columns);
  for (;;) {
    const int rc = mysql_stmt_fetch(stmt.get());
    if (rc == MYSQL_NO_DATA) break;
    if (rc == 1) return failure(false);
    bool grown = false;
    for (std::size_t i = 0; i < columns; ++i) {
      Column& c = cols[i];
      if (c.is_null || c.length <= c.buffer.size()) continue;
      c.buffer.resize(c.length);
      MYSQL_BIND whole;
      std::memset(&whole, 0, sizeof whole);
      whole.buffer_type = MYSQL_TYPE_STRING;
      whole.buffer = c.buffer.data();
      whole.buffer_length = c.buffer.size();
      whole.length = &c.length;
      if (mysql_stmt_fetch_column(stmt.get(), &whole, static_cast<unsigned>(i), 0) != 0)
        return failure(false);
      grown = true;
    }
    for (std::size_t i = 0; i < columns; ++i) {
      if (cols[i].is_null)
        cells[i].reset();
      else
        cells[i].emplace(cols[i].buffer.data(), cols[i].length);
    }
    if (auto err = (*each)(Row(cells, names))) return {.error = err};
    // The grown buffers take the place of the bound ones for the rows still to come.
    if (grown && !bind_results()) return failure(false);
  }
  return done;
}

}  // namespace platform::mysql
