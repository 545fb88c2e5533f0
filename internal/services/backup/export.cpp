/*
 * Streams the database into a .tar.gz in one pass. Export opens the archive inside a transaction,
 * adds the format entry, lets Writer turn each table of Tables() into pieces, and has Finish write
 * the manifest and close the file. Writer records a checksum for every entry that goes through
 * Add, and the manifest lists them all, so it must come last. Restore depends on this order too:
 * the format first, and a row's bytes before the row.
 */
#include <cstdio>

#include <nlohmann/json.hpp>

#include "internal/platform/archive/write.hpp"
#include "internal/platform/digest/sha256.hpp"
#include "internal/services/backup/backup.hpp"
#include "internal/services/backup/tables.hpp"

namespace blog::backup {

namespace {

using nlohmann::json;

constexpr std::size_t kPieceBytes = 4u << 20;
constexpr std::size_t kRowsRead = 200;
// Rows of a table with bytes go one at a time: each may be a picture of 16 MiB.
constexpr std::size_t kRowsReadWithBytes = 1;

// Piece 7 of article with .jsonl becomes tables/article/000007.jsonl. A number above 999999 just
// gets longer, and the buffer has room for any int.
std::string PieceName(const TableSpec& table, int piece, std::string_view extension) {
  char number[16];
  std::snprintf(number, sizeof number, "%06d", piece);
  return "tables/" + std::string(table.name) + "/" + number + std::string(extension);
}

class Writer {
 public:
  explicit Writer(platform::archive::TarGzWriter out) : out_(std::move(out)) {}

  platform::Error Add(const std::string& name, std::string_view bytes) {
    checksums_[name] = platform::digest::Sha256Hex(bytes);
    return out_.Add(name, bytes);
  }

  // Pages through the table by key: `after` holds the key columns of the last row read, empty at
  // first, and an empty page ends the loop. The key columns must therefore come first in every
  // row, and Read must return rows in key order.
  platform::Result<std::int64_t> Table(IBackupRepository& rows, const platform::Context& ctx,
                                       const TableSpec& table) {
    std::int64_t count = 0;
    int piece = 0;
    std::string lines;
    TableRow after;
    for (;;) {
      auto read = rows.Read(ctx, table, after, table.binaryColumn ? kRowsReadWithBytes : kRowsRead);
      if (!read) return platform::Fail(read.error());
      if (read->empty()) break;
      for (TableRow& row : *read) {
        ++count;
        json line = json::array();
        for (std::size_t i = 0; i < row.size(); ++i) {
          if (!row[i]) {
            line.push_back(nullptr);
          } else if (i == table.binaryColumn) {
            // Bytes and rows share one counter: the first picture is 000001.bin and its row
            // 000002.jsonl, the next 000003.bin and 000004.jsonl. The bytes go first because
            // Restore matches a row to bytes it has already read.
            const std::string bytesName = PieceName(table, ++piece, ".bin");
            if (platform::Error err = Add(bytesName, *row[i])) return platform::Fail(err);
            line.push_back(bytesName);
          } else {
            line.push_back(*row[i]);
          }
        }
        // Text that is not valid UTF-8 gets replacement characters; the default handler would
        // throw and break off the export.
        lines += line.dump(-1, ' ', false, json::error_handler_t::replace);
        lines += '\n';
        // Tested after each row, so a piece can pass 4 MiB by part of its last row. A table with
        // bytes gets one row per piece.
        if (lines.size() >= kPieceBytes || table.binaryColumn) {
          if (platform::Error err = Add(PieceName(table, ++piece, ".jsonl"), lines))
            return platform::Fail(err);
          lines.clear();
        }
      }
      after.assign(read->back().begin(),
                   read->back().begin() + static_cast<std::ptrdiff_t>(table.keyColumns));
    }
    if (!lines.empty()) {
      if (platform::Error err = Add(PieceName(table, ++piece, ".jsonl"), lines))
        return platform::Fail(err);
    }
    return count;
  }

  // Every table must have been counted, an empty one with 0, because counts.at throws on a missing
  // name. The manifest goes straight to out_, since it cannot list its own checksum.
  platform::Error Finish(const Counts& counts) {
    json manifest = {{"format", kFormat}, {"version", kFormatVersion}};
    json tables = json::array();
    for (const TableSpec& table : Tables()) {
      json columns = json::array();
      for (std::string_view column : table.columns) columns.push_back(column);
      tables.push_back({{"name", table.name},
                        {"columns", columns},
                        {"rows", counts.at(std::string(table.name))}});
    }
    manifest["tables"] = tables;
    manifest["sha256"] = checksums_;
    if (platform::Error err = out_.Add("manifest.json", manifest.dump(1))) return err;
    return out_.Close();
  }

 private:
  platform::archive::TarGzWriter out_;
  std::map<std::string, std::string> checksums_;
};

}  // namespace

platform::Result<Counts> Export(IBackupRepository& rows, ITransactions& transactions,
                                const platform::Context& ctx, const std::filesystem::path& file) {
  Counts counts;
  // Every read sees the database as it was at the first one, however long the export takes.
  platform::Error err = transactions.InTransaction(ctx, [&](const platform::Context& tx) {
    counts.clear();
    auto out = platform::archive::TarGzWriter::Create(file);
    if (!out) return out.error();
    Writer writer(std::move(*out));
    if (platform::Error failed = writer.Add(
            "format", std::string(kFormat) + " " + std::to_string(kFormatVersion) + "\n"))
      return failed;
    for (const TableSpec& table : Tables()) {
      auto count = writer.Table(rows, tx, table);
      if (!count) return count.error();
      counts[std::string(table.name)] = *count;
    }
    return writer.Finish(counts);
  });
  if (err) return platform::Fail(err);
  return counts;
}

}  // namespace blog::backup
