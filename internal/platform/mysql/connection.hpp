#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "internal/platform/error/error.hpp"
#include "internal/platform/mysql/config.hpp"
#include "internal/platform/mysql/param.hpp"
#include "internal/platform/mysql/row.hpp"
#include "internal/platform/mysql/statement_cache.hpp"

struct st_mysql;
struct st_mysql_stmt;
struct st_mysql_res;

namespace platform::mysql {

using RowHandler = std::function<Error(const Row&)>;

// How one try of a statement ended.
struct Outcome {
  Error error;
  // The server cannot have seen the statement, so running it again is safe.
  bool retry = false;
  std::int64_t insert_id = 0;
};

// One logged-in session with the server. Used by one statement at a time.
class Connection {
 public:
  static Result<std::unique_ptr<Connection>> Open(const Config& config, unsigned port);

 private:
  struct Key {
    explicit Key() = default;
  };

 public:
  // Reached only through Open(); owns the handle.
  Connection(Key, st_mysql* m, std::size_t statement_cache);
  ~Connection();
  // The connections of this process that are open now.
  static std::size_t OpenCount();
  Connection(const Connection&) = delete;
  Connection& operator=(const Connection&) = delete;

  // Looks, without waiting, whether the server has closed the idle connection or sent
  // something unasked; the reason when it is no longer usable.
  std::optional<std::string> CheckIdle();

  // False once the connection has failed in a way that leaves it unusable.
  bool Usable() const;

  // The server's id of this session (CONNECTION_ID()), known even once the connection broke.
  std::uint64_t SessionID() const;

  Outcome Ping();
  // Runs one statement: prepared when it has parameters (or reused, when the connection keeps
  // statements and has this text prepared), as plain text otherwise. Each result row goes to
  // `each` (when given) until it returns an error.
  Outcome Run(std::string_view sql, std::span<const Param> params, const RowHandler* each);
  // Runs a script of several statements apart by ";" as plain text, one after another,
  // until the first that fails. Switches the connection to multiple statements for good.
  Outcome RunScript(std::string_view sql);

 private:
  Outcome RunText(std::string_view sql, const RowHandler* each);
  Outcome RunPrepared(std::string_view sql, std::span<const Param> params, const RowHandler* each);
  Outcome Prepare(std::string_view sql, StmtPtr& stmt);
  // Executes a prepared statement and reads its rows. With `gone` given, a server that no
  // longer knows the statement sets it instead of failing.
  Outcome Execute(st_mysql_stmt* stmt, std::span<const Param> params, const RowHandler* each,
                  bool* gone);
  Outcome Settle(std::string_view sql, st_mysql_stmt* stmt, Outcome done);
  Outcome FetchPreparedRows(st_mysql_stmt* stmt, st_mysql_res* meta, const RowHandler& each);
  Outcome StatementFailure(st_mysql_stmt* stmt, bool unsent);
  // Turns an error the client library reported into the statement's outcome. `unsent` tells
  // that the failing step was a request the server had not yet received in full.
  Outcome Failure(unsigned code, const char* message, bool unsent);

  st_mysql* m_;
  bool broken_ = false;
  // Destroyed after the handle is closed, which has already released them on the server.
  StatementCache statements_;
};

}  // namespace platform::mysql
