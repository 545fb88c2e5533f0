#pragma once

namespace platform {

namespace mysql {
class Transaction;
}

// The context handed to every repository operation. It carries no deadline and is never
// cancelled: a statement runs to its end even when the visitor has gone.
struct Context {
  // Set for the statements of one database transaction: every statement run under this
  // context goes to the transaction's connection (see mysql::Pool::InTransaction).
  mysql::Transaction* transaction = nullptr;
};

}  // namespace platform
