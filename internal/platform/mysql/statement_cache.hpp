#pragma once

#include <cstddef>
#include <list>
#include <string>
#include <string_view>
#include <unordered_map>

#include "internal/platform/mysql/statement.hpp"

namespace platform::mysql {

// The prepared statements one connection keeps for reuse, by their text: at most `capacity`,
// the least recently used closed first. A capacity of 0 keeps none.
class StatementCache {
 public:
  explicit StatementCache(std::size_t capacity) : capacity_(capacity) {}
  StatementCache(const StatementCache&) = delete;
  StatementCache& operator=(const StatementCache&) = delete;

  std::size_t Capacity() const { return capacity_; }
  std::size_t Size() const { return order_.size(); }

  // The statement kept for `sql`, now the most recently used one; null when there is none.
  MYSQL_STMT* Find(std::string_view sql);
  // Keeps `stmt` for `sql` as the most recently used, closing the least recently used one
  // beyond the capacity, which must not be 0. Returns the statement, which the cache owns now.
  MYSQL_STMT* Keep(std::string_view sql, StmtPtr stmt);
  // Closes the statement kept for `sql`, if any.
  void Drop(std::string_view sql);
  // Closes them all.
  void Clear();

 private:
  struct Entry {
    std::string sql;
    StmtPtr stmt;
  };
  const std::size_t capacity_;
  // Most recently used first; the index keys are views of the entries' own text.
  std::list<Entry> order_;
  std::unordered_map<std::string_view, std::list<Entry>::iterator> index_;
};

}  // namespace platform::mysql
