/*
 * Reads an export back into the tables within one transaction. Restore first has Emptied clear the
 * tables or make sure they are empty, then feeds each archive entry to a Reader, which checks its
 * name and inserts its rows as they come. Only after the last entry can Reader compare the
 * checksums it gathered with the manifest, so rows are in the tables before the archive is known
 * to be whole. An error from any step therefore has to leave through the transaction, which undoes
 * them.
 */
#include <nlohmann/json.hpp>

#include "internal/platform/archive/read.hpp"
#include "internal/platform/digest/sha256.hpp"
#include "internal/services/backup/backup.hpp"
#include "internal/services/backup/tables.hpp"
#include "internal/services/writes/sequence.hpp"

namespace blog::backup {

namespace {

using nlohmann::json;
using platform::Error;

constexpr std::size_t kRowsWritten = 200;

const TableSpec* TableNamed(std::string_view name) {
  for (const TableSpec& table : Tables()) {
    if (table.name == name) return &table;
  }
  return nullptr;
}

// The archive's entries, read in order into the tables, and their checksums for the manifest.
class Reader {
 public:
  Reader(IBackupRepository& rows, const platform::Context& tx, Counts& counts)
      : rows_(rows), tx_(tx), counts_(counts) {}

  // Depends on the archive's order and keeps its place between calls. The first entry goes to
  // Format whatever its name is, so an archive that does not begin with the format entry is
  // refused before a row is inserted.
  Error Entry(std::string_view name, std::string_view bytes) {
    if (manifest_) return Error("entry after the manifest: " + std::string(name));
    if (!formatSeen_) {
      formatSeen_ = true;
      checksums_[std::string(name)] = platform::digest::Sha256Hex(bytes);
      return Format(name, bytes);
    }
    if (name == "manifest.json") {
      // Parsed without exceptions, so bad JSON comes back as a discarded value, tested next. Once
      // manifest_ is set, any further entry is refused.
      manifest_ = json::parse(bytes, nullptr, false);
      if (manifest_->is_discarded()) return Error("the manifest is no JSON");
      return {};
    }
    // The manifest has already returned above, so the sums cover every entry but that one, just as
    // the export's Writer records them.
    checksums_[std::string(name)] = platform::digest::Sha256Hex(bytes);
    if (!name.starts_with("tables/")) return Error("an entry of no table: " + std::string(name));
    // For tables/media/000001.bin the rest is media/000001.bin, the slash is at 5 and the table is
    // media. Without a slash the whole rest is looked up, and the test below refuses the entry
    // even if a table has that name.
    const std::string_view rest = name.substr(7);
    const std::size_t slash = rest.find('/');
    const TableSpec* table = TableNamed(rest.substr(0, std::min(slash, rest.size())));
    if (table == nullptr || slash == std::string_view::npos)
      return Error("a table this version does not know: " + std::string(name));
    if (name.ends_with(".bin")) {
      if (!table->binaryColumn) return Error("bytes for a table of text: " + std::string(name));
      // One entry of bytes waits at a time, until the row that names it arrives in a later entry.
      bytesName_ = name;
      bytes_ = bytes;
      return {};
    }
    if (!name.ends_with(".jsonl")) return Error("an entry of no known kind: " + std::string(name));
    return Rows(*table, bytes);
  }

  // Once every entry is read: the manifest is there, of this format, its tables are ours
  // with their columns, and every checksum is the one it lists, for every entry and no other.
  Error Check() const {
    if (!manifest_) return Error("the archive has no manifest: it is cut short");
    const json& m = *manifest_;
    if (m.value("format", "") != kFormat || m.value("version", 0) != kFormatVersion)
      return Error("the manifest is not of this format and version");
    for (const json& t : m.value("tables", json::array())) {
      const TableSpec* table = TableNamed(t.value("name", ""));
      if (table == nullptr)
        return Error("a table this version does not know: " + t.value("name", ""));
      std::vector<std::string> columns(table->columns.begin(), table->columns.end());
      if (t.value("columns", json::array()) != json(columns))
        return Error("the columns of " + std::string(table->name) + " differ from this version's");
    }
    const json sums = m.value("sha256", json::object());
    // Equal sizes, together with every entry read being found in the list below, mean that neither
    // side has an entry the other lacks.
    if (!sums.is_object() || sums.size() != checksums_.size())
      return Error("the manifest lists other entries than the archive holds");
    for (const auto& [name, sum] : checksums_) {
      if (!sums.contains(name) || sums[name] != sum)
        return Error("the checksum of " + name + " differs from the manifest's");
    }
    return {};
  }

 private:
  static Error Format(std::string_view name, std::string_view bytes) {
    const std::string expected = std::string(kFormat) + " ";
    if (name != "format" || !bytes.starts_with(expected))
      return Error("not an export of this blog (no \"format\" entry first)");
    const std::string_view version = bytes.substr(expected.size());
    // The whole remainder must match, newline included, so version 1 does not pass for 10. The
    // message quotes at most 16 characters from the archive.
    if (version != std::to_string(kFormatVersion) + "\n")
      return Error("an export of format version " + std::string(version.substr(0, 16)) +
                   "; this server reads version " + std::to_string(kFormatVersion));
    return {};
  }

  // Expects one JSON array per line, with a string or null for each column in the table's order. A
  // blank line does not parse and is refused.
  Error Rows(const TableSpec& table, std::string_view text) {
    std::vector<TableRow> rows;
    while (!text.empty()) {
      // A last line without a newline is accepted. Of an 11-character text with its newline at 5,
      // the first pass removes 6 characters; the second finds no newline, takes 5 as the end and
      // removes those 5.
      const std::size_t end = std::min(text.find('\n'), text.size());
      const json line = json::parse(text.substr(0, end), nullptr, false);
      text.remove_prefix(std::min(end + 1, text.size()));
      if (line.is_discarded() || !line.is_array() || line.size() != table.columns.size())
        return Error("a row of " + std::string(table.name) + " is not one of its columns");
      TableRow& row = rows.emplace_back();
      for (std::size_t i = 0; i < line.size(); ++i) {
        if (line[i].is_null()) {
          row.emplace_back();
        } else if (!line[i].is_string()) {
          return Error("a value of " + std::string(table.name) + " is no text");
        } else if (i == table.binaryColumn) {
          // The second test matters when no bytes are waiting: an empty string in the row would
          // otherwise equal the empty bytesName_.
          if (line[i] != bytesName_ || bytesName_.empty())
            return Error("a row of " + std::string(table.name) + " without its bytes");
          row.emplace_back(std::move(bytes_));
          // An empty name marks the bytes as used, so a second row cannot claim them after the
          // move.
          bytesName_.clear();
        } else {
          row.emplace_back(line[i].get<std::string>());
        }
      }
      if (rows.size() >= kRowsWritten) {
        if (Error err = Write(table, rows)) return err;
      }
    }
    // Sends what is left, which may be nothing: 400 rows go as 200, 200 and 0, so Insert has to
    // accept an empty list.
    return Write(table, rows);
  }

  Error Write(const TableSpec& table, std::vector<TableRow>& rows) {
    if (Error err = rows_.Insert(tx_, table, rows)) return err;
    // Adds up over all pieces of a table. A table without a piece in the archive gets no key in
    // the counts.
    counts_[std::string(table.name)] += static_cast<std::int64_t>(rows.size());
    rows.clear();
    return {};
  }

  IBackupRepository& rows_;
  const platform::Context& tx_;
  Counts& counts_;
  bool formatSeen_ = false;
  std::optional<json> manifest_;
  std::map<std::string, std::string> checksums_;
  std::string bytesName_;
  std::string bytes_;
};

Error Emptied(const RestoreServices& services, const platform::Context& tx, bool replace) {
  const auto tables = Tables();
  if (replace) {
    // The articles that go must leave the search indexes too.
    if (Error err = services.rows.MarkArticlesChanged(tx)) return err;
    // Goes through the tables backwards, so that those an export writes last, and a restore fills
    // last, are emptied first.
    for (auto table = tables.rbegin(); table != tables.rend(); ++table) {
      if (Error err = services.rows.DeleteAll(tx, *table)) return err;
    }
    return {};
  }
  for (const TableSpec& table : tables) {
    auto empty = services.rows.IsEmpty(tx, table);
    if (!empty) return empty.error();
    if (!*empty)
      return Error("the database is not empty (the table " + std::string(table.name) +
                   " has rows): restore into an empty one, or ask to replace everything");
  }
  return {};
}

}  // namespace

platform::Result<Counts> Restore(const RestoreServices& services, const platform::Context& ctx,
                                 const Actor& actor, const std::filesystem::path& file,
                                 bool replace) {
  Counts counts;
  platform::archive::Limits limits;
  // Allows 64 GiB in total, 68,719,476,736 bytes; the other limits keep their defaults.
  limits.totalBytes = 64ull << 30;
  const std::vector<AuditChange> changes = {{.action = "backup.restore", .objectID = 0, .url = {}}};
  Error err =
      writes::Commit(services.commit, ctx, actor, changes, [&](const platform::Context& tx) {
        counts.clear();
        // Has to come before the first entry is read, since with `replace` it would otherwise
        // delete the restored rows.
        if (Error emptied = Emptied(services, tx, replace)) return emptied;
        Reader reader(services.rows, tx, counts);
        if (Error read = platform::archive::ForEachFile(
                file, limits, [&](std::string_view name, std::string_view bytes) {
                  return reader.Entry(name, bytes);
                }))
          return read;
        if (Error checked = reader.Check()) return checked;
        // The tables now hold the restored articles, so this call marks those that came, as the
        // one in Emptied marked those that went.
        return services.rows.MarkArticlesChanged(tx);
      });
  if (err) return platform::Fail(err);
  return counts;
}

}  // namespace blog::backup
