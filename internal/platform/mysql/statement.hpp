#pragma once

#include <mariadb/mysql.h>

#include <memory>

namespace platform::mysql {

// A prepared statement handle; closing it releases the statement on the server too, while the
// connection is open.
struct StmtCloser {
  void operator()(MYSQL_STMT* s) const { mysql_stmt_close(s); }
};
using StmtPtr = std::unique_ptr<MYSQL_STMT, StmtCloser>;

}  // namespace platform::mysql
