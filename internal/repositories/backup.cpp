/*
 * Copies tables out and back in for export and restore, building each statement from a TableSpec
 * instead of fixed column lists. Read pages through a table by key, and Insert writes a batch of
 * such rows. Names go into the SQL as text while cell values are bound as parameters, so a
 * TableSpec must come from the program itself.
 */
#include "internal/repositories/backup.hpp"

#include "internal/repositories/written.hpp"

namespace blog::repositories {

namespace {

// Joins the first `count` names, so 2 of {"a", "b", "c"} gives "a, b". The index is unchecked:
// `count` must not exceed the number of columns.
std::string Joined(const std::vector<std::string_view>& columns, std::size_t count) {
  std::string out;
  for (std::size_t i = 0; i < count; ++i) {
    if (i > 0) out += ", ";
    out += columns[i];
  }
  return out;
}

std::string Placeholders(std::size_t count) {
  std::string out = "(";
  for (std::size_t i = 0; i < count; ++i) out += i == 0 ? "?" : ", ?";
  return out + ")";
}

class backupRepository final : public IBackupRepository {
 public:
  explicit backupRepository(std::shared_ptr<platform::mysql::Pool> pool) : db(std::move(pool)) {}

  // The key columns must come first in table.columns. An empty `after` starts at the first row;
  // otherwise it holds the key values of the last row already read, one for each key column.
  platform::Result<std::vector<TableRow>> Read(const platform::Context& ctx, const TableSpec& table,
                                               const TableRow& after, std::size_t limit) override {
    const std::string key = Joined(table.columns, table.keyColumns);
    std::string sql = "SELECT " + Joined(table.columns, table.columns.size()) + " FROM " +
                      std::string(table.name);
    std::vector<platform::mysql::Param> params;
    if (!after.empty()) {
      // Compares the key as a whole: with a two-column numeric key, after (3, 7) come (3, 8) and
      // (4, 1), but not (3, 7) again.
      sql += " WHERE (" + key + ") > " + Placeholders(table.keyColumns);
      for (const auto& value : after) params.emplace_back(value);
    }
    // The order has to be that of the key compared above, or pages would skip or repeat rows.
    sql += " ORDER BY " + key + " LIMIT " + std::to_string(limit);
    std::vector<TableRow> rows;
    platform::Error err = db->Query(ctx, sql, params, [&](const platform::mysql::Row& row) {
      TableRow& out = rows.emplace_back();
      for (std::size_t i = 0; i < row.Size(); ++i) {
        const auto cell = row.Cell(i);
        // A NULL cell stays nullopt, distinct from an empty string.
        out.push_back(cell ? std::optional<std::string>(*cell) : std::nullopt);
      }
      return platform::Error{};
    });
    if (err) return platform::Fail(err);
    return rows;
  }

  platform::Error Insert(const platform::Context& ctx, const TableSpec& table,
                         const std::vector<TableRow>& rows) override {
    // Without rows the statement would end at VALUES, which is not valid SQL.
    if (rows.empty()) return {};
    std::string sql = "INSERT INTO " + std::string(table.name) + " (" +
                      Joined(table.columns, table.columns.size()) + ") VALUES ";
    std::vector<platform::mysql::Param> params;
    for (std::size_t r = 0; r < rows.size(); ++r) {
      // Two rows of two columns give "(?, ?), (?, ?)", so each row must hold exactly one value per
      // column.
      sql += (r == 0 ? "" : ", ") + Placeholders(table.columns.size());
      for (const auto& value : rows[r]) params.emplace_back(value);
    }
    return Written(db->Exec(ctx, sql, params));
  }

  // Asks for a single row from the start, which settles the question without counting the table.
  platform::Result<bool> IsEmpty(const platform::Context& ctx, const TableSpec& table) override {
    auto rows = Read(ctx, table, {}, 1);
    if (!rows) return platform::Fail(rows.error());
    return rows->empty();
  }

  platform::Error DeleteAll(const platform::Context& ctx, const TableSpec& table) override {
    return Written(db->Exec(ctx, "DELETE FROM " + std::string(table.name), {}));
  }

  platform::Error MarkArticlesChanged(const platform::Context& ctx) override {
    // As an article save does: the generation's row lock orders the number among the writes.
    if (platform::Error err = Written(db->Exec(
            ctx, "UPDATE cache_generation SET generation = generation + 1 WHERE id = 1", {})))
      return err;
    // The join pairs the one generation row with each article: if the update made it 8, articles 1
    // and 2 give (8, 1) and (8, 2). IGNORE passes over pairs already there.
    return Written(db->Exec(ctx,
                            "INSERT IGNORE INTO article_search_change (change_number, article_id) "
                            "SELECT g.generation, a.id FROM cache_generation g JOIN article a "
                            "WHERE g.id = 1",
                            {}));
  }

 private:
  std::shared_ptr<platform::mysql::Pool> db;
};

}  // namespace

std::shared_ptr<IBackupRepository> NewBackupRepository(std::shared_ptr<platform::mysql::Pool> db) {
  return std::make_shared<backupRepository>(std::move(db));
}

}  // namespace blog::repositories
