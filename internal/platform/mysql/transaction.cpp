/*
 * Sends a transaction's statements over its one connection and keeps the first error, which then
 * answers every later Run with nothing sent, while End and Commit pass over it so that a ROLLBACK
 * can still go out.
 */
#include "internal/platform/mysql/transaction.hpp"

#include "internal/platform/mysql/connection.hpp"
#include "internal/platform/mysql/errors.hpp"

namespace platform::mysql {

Transaction::Transaction(const Pool& owner, std::unique_ptr<Connection> conn)
    : owner_(owner), conn_(std::move(conn)) {}

Transaction::~Transaction() = default;

Error Transaction::Run(const std::function<Outcome(Connection&)>& attempt) {
  if (failure_) return failure_;
  if (!conn_->Usable()) {
    failure_ = ErrInvalidConnection();
    return failure_;
  }
  failure_ = attempt(*conn_).error;
  return failure_;
}

Error Transaction::End(std::string_view statement) {
  if (!conn_->Usable()) return ErrInvalidConnection();
  return conn_->Run(statement, {}, nullptr).error;
}

Error Transaction::Commit() {
  // Read before sending: a connection already unusable never carried the COMMIT, so that loss is a
  // plain error and not an unknown outcome.
  const bool sent = conn_->Usable();
  Error err = End("COMMIT");
  if (err && sent && !conn_->Usable()) return ErrCommitUnknown();
  return err;
}

std::uint64_t Transaction::SessionID() const { return conn_->SessionID(); }

// Leaves conn_ null, so Run, End, Commit and SessionID must not be called afterwards.
std::unique_ptr<Connection> Transaction::Release() { return std::move(conn_); }

}  // namespace platform::mysql
