/*
 * Pairs a list in order of use with an index into it by text. Each index key views text inside a
 * list entry, so a key has to go before its entry does.
 */
#include "internal/platform/mysql/statement_cache.hpp"

namespace platform::mysql {

MYSQL_STMT* StatementCache::Find(std::string_view sql) {
  const auto found = index_.find(sql);
  if (found == index_.end()) return nullptr;
  // splice relinks the node without moving it, so the iterator in the index stays valid.
  order_.splice(order_.begin(), order_, found->second);
  return found->second->stmt.get();
}

MYSQL_STMT* StatementCache::Keep(std::string_view sql, StmtPtr stmt) {
  // Without this, emplace would leave the old key in place, pointing at the older entry.
  Drop(sql);
  order_.push_front({std::string(sql), std::move(stmt)});
  index_.emplace(order_.front().sql, order_.begin());
  while (order_.size() > capacity_) {
    index_.erase(order_.back().sql);
    order_.pop_back();
  }
  return order_.front().stmt.get();
}

void StatementCache::Drop(std::string_view sql) {
  const auto found = index_.find(sql);
  if (found == index_.end()) return;
  const auto entry = found->second;
  index_.erase(found);
  order_.erase(entry);
}

void StatementCache::Clear() {
  index_.clear();
  order_.clear();
}

}  // namespace platform::mysql
