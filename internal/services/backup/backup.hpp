#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <string>

#include "internal/interfaces/backup.hpp"
#include "internal/interfaces/transactions.hpp"
#include "internal/services/writes/services.hpp"

namespace blog::backup {

// Rows written or read, by table.
using Counts = std::map<std::string, std::int64_t>;

// Writes every table of Tables() into one .tar.gz, as a stream: first "format" (the format's
// name and version), then each table's rows as JSON lines in pieces of a few MiB
// ("tables/article/000001.jsonl"), the bytes of a table's binary column as entries of their own
// beside the row that holds them ("tables/media/000001.jsonl" with "tables/media/12.bin"), and
// last "manifest.json": the version, the tables with their columns and counts, and the
// SHA-256 of every entry. At most a piece, or one picture, is in memory at a time. The rows
// are read in one transaction, so the archive holds the database as it was at one moment
// while the blog goes on.
platform::Result<Counts> Export(IBackupRepository& rows, ITransactions& transactions,
                                const platform::Context& ctx, const std::filesystem::path& file);

struct RestoreServices {
  writes::CommitServices commit;
  IBackupRepository& rows;
};

// Reads an export back in one transaction, with a journal row "backup.restore", logs the
// articles that went and came for the search indexes, and empties the cache after it. The
// database's tables must be empty, unless `replace` says to delete their rows first. An archive of
// another format or version, an entry that is not one of the format's, a table or column this
// version does not know, or a checksum that differs from the manifest's, is refused and leaves the
// database as it was.
platform::Result<Counts> Restore(const RestoreServices& services, const platform::Context& ctx,
                                 const Actor& actor, const std::filesystem::path& file,
                                 bool replace);

}  // namespace blog::backup
