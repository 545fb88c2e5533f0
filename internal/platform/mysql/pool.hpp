#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <initializer_list>
#include <memory>
#include <mutex>
#include <span>
#include <string_view>
#include <vector>

#include "internal/platform/context/context.hpp"
#include "internal/platform/error/error.hpp"
#include "internal/platform/mysql/config.hpp"
#include "internal/platform/mysql/errors.hpp"
#include "internal/platform/mysql/param.hpp"
#include "internal/platform/mysql/row.hpp"

namespace platform::mysql {

class Connection;

// The parameters of one statement, in placeholder order: a braced list ({id, url}) or a
// vector built beforehand. Refers to them; valid for the call it is passed to.
class Params {
 public:
  Params() = default;
  Params(std::initializer_list<Param> list) : items_(list.begin(), list.size()) {}
  Params(const std::vector<Param>& list) : items_(list) {}

  std::span<const Param> Items() const { return items_; }

 private:
  std::span<const Param> items_;
};

// The process's connections to one database, safe for concurrent use. Each statement holds a
// connection of its own from its start until its rows are read; connections are opened when
// none is idle, without limit, and at most two (Config::max_idle) are kept idle.
//
// A statement with parameters is prepared, executed once and released; one without is sent
// as plain text. With Config::statement_cache set, each connection keeps that many prepared
// statements by text and only executes them again. A statement that meets a dead connection before
// the server can have seen it is tried again, three tries in all, the last on a newly opened
// connection. Statements of a transaction (InTransaction) share one connection and are never tried
// again on their own; a whole transaction is, after a deadlock.
class Pool {
 public:
  // Checks the settings; no connection is made yet.
  static Result<std::shared_ptr<Pool>> Open(Config config);

 private:
  struct Key {
    explicit Key() = default;
  };

 public:
  // Reached only through Open().
  Pool(Key, Config config, unsigned port);
  ~Pool();
  Pool(const Pool&) = delete;
  Pool& operator=(const Pool&) = delete;

  Error Ping(const Context& ctx);

  // Runs a statement and hands each row to `each` in the server's order; the first error
  // `each` returns ends the walk and is returned.
  Error Query(const Context& ctx, std::string_view sql, Params params,
              const std::function<Error(const Row&)>& each);

  // Runs a statement for its first row, read by `scan`; ErrNoRows() when there is none.
  Error QueryRow(const Context& ctx, std::string_view sql, Params params,
                 const std::function<Error(const Row&)>& scan);

  // Runs a write; the result is the id the server assigned in its answer to an insert
  // (0 for other statements).
  Result<std::int64_t> Exec(const Context& ctx, std::string_view sql, Params params);

  // The list read: one record per row, built by `scan(row, record)`; the whole list or an
  // error, never part of a list.
  template <class T, class Scan>
  Result<std::vector<T>> QueryList(const Context& ctx, std::string_view sql, Params params,
                                   Scan&& scan) {
    std::vector<T> list;
    auto err = Query(ctx, sql, params, [&](const Row& row) {
      T record{};
      if (Error e = scan(row, record)) return e;
      list.push_back(std::move(record));
      return Error{};
    });
    if (err) return Fail(std::move(err));
    return list;
  }

  // The single read: the first row as a record, or ErrNoRows() / the error.
  template <class T, class Scan>
  Result<T> QueryOne(const Context& ctx, std::string_view sql, Params params, Scan&& scan) {
    T record{};
    auto err = QueryRow(ctx, sql, params, [&](const Row& row) { return scan(row, record); });
    if (err) return Fail(std::move(err));
    return record;
  }

  // Runs `body` inside one transaction: BEGIN on a connection of its own, then every statement
  // that `body` runs under the context it is given, on that connection, then COMMIT. When
  // `body` returns an error, or any of its statements failed (even one whose error `body`
  // let pass), or COMMIT fails, the transaction is rolled back and that error returned.
  // The connection goes back to the pool only once the transaction has ended cleanly, in
  // autocommit as before; a connection lost part-way is an error and is closed. A transaction
  // that the server rolled back to break a deadlock (ErrDeadlock) is run again, `body` and
  // all, up to three runs in all: `body` must start from what it is given each time. A COMMIT
  // whose answer was lost with its connection is ErrCommitUnknown(), never run again, and is
  // returned once the server has ended that session (AwaitSessionEnd).
  Error InTransaction(const Context& ctx, const std::function<Error(const Context&)>& body);

  // Brings the schema up to date from the files NNNN_name.sql of `dir`, in the order of their
  // numbers, each recorded in the table schema_migrations once it has run. When every file
  // is recorded (or there is none) nothing but one SELECT is sent: no DDL, so a login with data
  // rights alone keeps working. Otherwise the runners of several processes take turns on a
  // row lock in schema_migrations, held on a connection of its own because DDL commits by
  // itself. A failure names the file and the server's error (and the right the login lacks);
  // a missing folder is a failure too.
  Error Migrate(const std::filesystem::path& dir);

  // The idle connections kept now.
  std::size_t IdleCount() const;

  // What an operator watches: connections open and idle, and statements by outcome.
  struct Stats {
    std::size_t open = 0;  // of the whole process
    std::size_t idle = 0;
    std::uint64_t succeeded = 0;
    std::uint64_t failed = 0;
  };
  Stats Statistics() const;

 private:
  // Runs the attempt on a pooled or new connection, trying again while the server cannot have
  // seen it; the connection is handed back on success, or kept by the pool when usable.
  template <class Attempt>
  Result<std::unique_ptr<Connection>> Take(Attempt&& attempt);
  // Runs one statement: on the context's transaction when it has one, else on a connection
  // of its own.
  template <class Attempt>
  Error Run(const Context& ctx, Attempt&& attempt);
  template <class Attempt>
  Error RunCounted(const Context& ctx, Attempt& attempt);
  void Give(std::unique_ptr<Connection> conn);
  // One run of InTransaction's transaction.
  Error RunTransaction(const Context& ctx, const std::function<Error(const Context&)>& body);
  // Waits, at most kSessionEndWait, until the server has ended that session. The server may
  // still be committing the transaction of a session whose connection it has closed (a KILL
  // closes it at once); once the session has ended, what the transaction wrote shows to every
  // reader, or is gone for good.
  void AwaitSessionEnd(const Context& ctx, std::uint64_t session);

  static constexpr int kDeadlockRuns = 3;
  static constexpr std::chrono::seconds kSessionEndWait{2};
  static constexpr std::chrono::milliseconds kSessionEndPoll{5};

  const Config config_;
  const unsigned port_;
  mutable std::mutex mu_;
  std::vector<std::unique_ptr<Connection>> idle_;
  std::atomic<std::uint64_t> succeeded_{0};
  std::atomic<std::uint64_t> failed_{0};
};

}  // namespace platform::mysql
