/*
 * Lends database connections to statements and transactions and keeps the usable ones for reuse. A
 * statement outside a transaction goes through Run and RunCounted to Take, which finds a
 * connection and makes the attempt on it, and then to Give, which stores or closes it. Inside a
 * transaction it goes to that transaction's connection instead. Threads share the idle list,
 * guarded by `mu_`, and the two counters.
 */
#include "internal/platform/mysql/pool.hpp"

#include <mariadb/mysql.h>

#include <chrono>

#include "internal/platform/fiber/fiber.hpp"
#include "internal/platform/mysql/connection.hpp"
#include "internal/platform/mysql/diagnostic.hpp"
#include "internal/platform/mysql/transaction.hpp"
#include "internal/platform/text/integer.hpp"

namespace platform::mysql {

namespace {

constexpr int kTries = 3;

std::once_flag library_once;

}  // namespace

Result<std::shared_ptr<Pool>> Pool::Open(Config config) {
  const auto parsed = text::ParsePort(config.port);
  if (!parsed) return Fail(Error("invalid port \"" + config.port + "\""));
  const unsigned port = *parsed;
  // The client library's global state must be set up once before any thread uses it. It needs
  // no set-up per thread: its thread initialiser does nothing.
  std::call_once(library_once, [] { mysql_library_init(0, nullptr, nullptr); });
  return std::make_shared<Pool>(Key{}, std::move(config), port);
}

Pool::Pool(Key, Config config, unsigned port) : config_(std::move(config)), port_(port) {}

Pool::~Pool() = default;

std::size_t Pool::IdleCount() const {
  std::lock_guard lock(mu_);
  return idle_.size();
}

// Connections join at the back and Take removes them from the back, so the last one returned is
// reused first. With max_idle 0 none is kept.
void Pool::Give(std::unique_ptr<Connection> conn) {
  if (!conn->Usable()) return;
  std::lock_guard lock(mu_);
  // One not kept is closed as the parameter goes, after the lock is released.
  if (idle_.size() < config_.max_idle) idle_.push_back(std::move(conn));
}

// Returns the connection still held, with `attempt` done on it; the caller must pass it to Give or
// keep it. `attempt` may run up to three times, so it must bear repeating. If two idle connections
// in turn prove dead, the third try skips the list and opens a new one. A failure to open ends the
// search at once.
template <class Attempt>
Result<std::unique_ptr<Connection>> Pool::Take(Attempt&& attempt) {
  Error last;
  for (int t = 0; t < kTries; ++t) {
    const bool fresh = t == kTries - 1;
    bool was_idle = false;
    std::unique_ptr<Connection> conn;
    if (!fresh) {
      // The lock covers just the list; checking and opening a connection happen outside it, so a
      // slow server does not hold up other threads.
      std::lock_guard lock(mu_);
      if (!idle_.empty()) {
        conn = std::move(idle_.back());
        idle_.pop_back();
        was_idle = true;
      }
    }
    if (!conn) {
      auto opened = Connection::Open(config_, port_);
      if (!opened) return Fail(opened.error());
      conn = std::move(*opened);
    }
    if (was_idle) {
      if (auto reason = conn->CheckIdle()) {
        Diagnose("closing bad idle connection: " + *reason);
        last = ErrInvalidConnection();
        continue;
      }
    }
    Outcome outcome = attempt(*conn);
    if (outcome.retry) {
      last = outcome.error;
      continue;
    }
    // A refused statement, such as a duplicate key, need not harm the connection, so Give decides
    // whether to keep it.
    if (outcome.error) {
      Give(std::move(conn));
      return Fail(outcome.error);
    }
    return conn;
  }
  return Fail(last);
}

// Counts a call once, however many tries Take made. A failure to get a connection counts as
// failed.
template <class Attempt>
Error Pool::Run(const Context& ctx, Attempt&& attempt) {
  Error err = RunCounted(ctx, attempt);
  ++(err ? failed_ : succeeded_);
  return err;
}

template <class Attempt>
Error Pool::RunCounted(const Context& ctx, Attempt& attempt) {
  // Take is bypassed here, because a statement moved to another connection would run outside the
  // transaction.
  if (Transaction* tx = ctx.transaction) {
    if (!tx->BelongsTo(*this)) return Error("the statement's transaction belongs to another pool");
    return tx->Run(attempt);
  }
  auto conn = Take(attempt);
  if (!conn) return conn.error();
  Give(std::move(*conn));
  return {};
}

Pool::Stats Pool::Statistics() const {
  // `open` covers the whole process, so with several pools it can exceed what this one holds.
  return {.open = Connection::OpenCount(),
          .idle = IdleCount(),
          .succeeded = succeeded_.load(std::memory_order_relaxed),
          .failed = failed_.load(std::memory_order_relaxed)};
}

// After a deadlock `body` runs again from the start, up to kDeadlockRuns times in all, so what it
// does outside the database must bear repeating.
Error Pool::InTransaction(const Context& ctx, const std::function<Error(const Context&)>& body) {
  if (ctx.transaction) return Error("a transaction cannot begin inside another");
  Error err;
  for (int run = 0; run < kDeadlockRuns; ++run) {
    err = RunTransaction(ctx, body);
    if (!err.Is(ErrDeadlock())) break;
  }
  return err;
}

Error Pool::RunTransaction(const Context& ctx, const std::function<Error(const Context&)>& body) {
  // Nothing has happened on the connection before BEGIN, so BEGIN may be tried again.
  auto conn = Take([](Connection& c) { return c.Run("BEGIN", {}, nullptr); });
  if (!conn) return conn.error();
  Transaction tx(*this, std::move(*conn));
  // `body` must use this copy: a statement given the outer context would run on another
  // connection. It points at the local `tx`, so it must not be kept after the call.
  Context inside = ctx;
  inside.transaction = &tx;

  Error err = body(inside);
  // An error held by `tx` counts even if `body` returned none, and prevents the COMMIT.
  if (!err) err = tx.Failure();
  if (!err) err = tx.Commit();
  // The server may still be finishing the COMMIT while the old session lives, so a caller reading
  // the data too early could draw the wrong conclusion.
  if (err.Is(ErrCommitUnknown())) {
    AwaitSessionEnd(ctx, tx.SessionID());
    return err;
  }
  // A connection whose transaction could not be rolled back is closed with `tx`.
  if (err && tx.End("ROLLBACK")) return err;
  Give(tx.Release());
  return err;
}

void Pool::AwaitSessionEnd(const Context& ctx, std::uint64_t session) {
  const auto deadline = std::chrono::steady_clock::now() + kSessionEndWait;
  // A found row means the session is still listed. The wait is bounded, and the caller gets
  // ErrCommitUnknown whether or not the end was seen.
  while (std::chrono::steady_clock::now() < deadline) {
    // A session's own user sees it listed without any further right.
    Error listed =
        QueryRow(ctx, "SELECT 1 FROM information_schema.PROCESSLIST WHERE ID = ?",
                 {static_cast<std::int64_t>(session)}, [](const Row&) { return Error{}; });
    // Ended, or no longer to be learnt: waiting longer tells nothing.
    if (listed) return;
    fiber::Pause(kSessionEndPoll);
  }
}

Error Pool::Ping(const Context& ctx) {
  return Run(ctx, [](Connection& c) { return c.Ping(); });
}

Error Pool::Query(const Context& ctx, std::string_view sql, Params params,
                  const std::function<Error(const Row&)>& each) {
  return Run(ctx, [&](Connection& c) { return c.Run(sql, params.Items(), &each); });
}

Error Pool::QueryRow(const Context& ctx, std::string_view sql, Params params,
                     const std::function<Error(const Row&)>& scan) {
  bool found = false;
  auto err = Query(ctx, sql, params, [&](const Row& row) {
    // Further rows are read and ignored, since returning an error here would fail the statement.
    // Of three rows, `scan` sees the first.
    if (found) return Error{};
    found = true;
    return scan(row);
  });
  if (err) return err;
  return found ? Error{} : ErrNoRows();
}

Result<std::int64_t> Pool::Exec(const Context& ctx, std::string_view sql, Params params) {
  std::int64_t id = 0;
  auto err = Run(ctx, [&](Connection& c) {
    Outcome o = c.Run(sql, params.Items(), nullptr);
    // A repeated attempt overwrites `id`, so the value returned belongs to the try that succeeded.
    id = o.insert_id;
    return o;
  });
  if (err) return Fail(std::move(err));
  return id;
}

}  // namespace platform::mysql
