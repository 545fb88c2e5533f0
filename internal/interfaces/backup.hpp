#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "internal/platform/context/context.hpp"
#include "internal/platform/error/error.hpp"

namespace blog {

// One table as an export holds it: its columns in order, of which the first `keyColumns` are
// its primary key (rows are read in its order), and the one column, if any, that holds bytes
// rather than text.
struct TableSpec {
  std::string_view name;
  std::vector<std::string_view> columns;
  std::size_t keyColumns = 1;
  std::optional<std::size_t> binaryColumn;
};

// One row, each column as text (bytes for the binary one); nullopt for NULL.
using TableRow = std::vector<std::optional<std::string>>;

// The rows of the exported tables, read and written column by column as the spec names them.
class IBackupRepository {
 public:
  virtual ~IBackupRepository() = default;
  // Up to `limit` rows whose key comes after `after` (the key columns of the last row read;
  // empty for the first rows), in key order.
  virtual platform::Result<std::vector<TableRow>> Read(const platform::Context& ctx,
                                                       const TableSpec& table,
                                                       const TableRow& after,
                                                       std::size_t limit) = 0;
  virtual platform::Error Insert(const platform::Context& ctx, const TableSpec& table,
                                 const std::vector<TableRow>& rows) = 0;
  virtual platform::Result<bool> IsEmpty(const platform::Context& ctx, const TableSpec& table) = 0;
  virtual platform::Error DeleteAll(const platform::Context& ctx, const TableSpec& table) = 0;
  // Logs every article now in the database as changed, under a new search change number, so
  // that each instance's search index reads them again.
  virtual platform::Error MarkArticlesChanged(const platform::Context& ctx) = 0;
};

}  // namespace blog
