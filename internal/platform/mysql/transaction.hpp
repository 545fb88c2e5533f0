#pragma once

#include <functional>
#include <memory>

#include "internal/platform/error/error.hpp"

namespace platform::mysql {

class Connection;
class Pool;
struct Outcome;

// One transaction under way: the one connection all its statements run on, held from BEGIN to
// COMMIT or ROLLBACK. Made by Pool::InTransaction, which the statements reach through the
// context they run under.
class Transaction {
 public:
  Transaction(const Pool& owner, std::unique_ptr<Connection> conn);
  ~Transaction();
  Transaction(const Transaction&) = delete;
  Transaction& operator=(const Transaction&) = delete;

  bool BelongsTo(const Pool& pool) const { return &owner_ == &pool; }

  // Runs one statement on the transaction's connection and nowhere else: a connection lost
  // here has lost the transaction's earlier statements too, so nothing is tried again. After a
  // failed statement every further one is refused with its error, and only ROLLBACK is left.
  Error Run(const std::function<Outcome(Connection&)>& attempt);

  // The error of the first statement that failed; empty while all went well.
  const Error& Failure() const { return failure_; }

  // Sends COMMIT or ROLLBACK.
  Error End(std::string_view statement);

  // Sends COMMIT: ErrCommitUnknown() when the connection broke with it on the way or under
  // way, since the server may have written the transaction before it went.
  Error Commit();

  // The server's id of the transaction's session.
  std::uint64_t SessionID() const;

  // The connection, for the pool to keep when the transaction has ended cleanly.
  std::unique_ptr<Connection> Release();

 private:
  const Pool& owner_;
  std::unique_ptr<Connection> conn_;
  Error failure_;
};

}  // namespace platform::mysql
