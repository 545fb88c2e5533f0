/*
 * Brings the database up to date with a folder of numbered .sql files, running those whose version
 * schema_migrations does not list. Pool::Migrate reads the applied versions through the pool and
 * stops early when nothing is pending. Otherwise it opens two connections: one holds a row lock in
 * an open transaction, the other runs the scripts and records them. The versions are read again
 * once the lock is held, which keeps two processes from running the same file.
 */
#include <algorithm>
#include <fstream>
#include <optional>
#include <set>
#include <sstream>

#include "internal/platform/mysql/connection.hpp"
#include "internal/platform/mysql/pool.hpp"

namespace platform::mysql {

namespace {

struct Migration {
  std::string version;  // the four digits
  std::string name;     // the file name
  std::filesystem::path path;
};

// Every version but 'lock' names a migration that has run; 'lock' is the row the runners of
// several processes take turns on.
constexpr std::string_view kCreateTable =
    "CREATE TABLE IF NOT EXISTS schema_migrations (version VARCHAR(16) NOT NULL PRIMARY KEY, "
    "name VARCHAR(255) NOT NULL, applied_at DATETIME NOT NULL DEFAULT CURRENT_TIMESTAMP) "
    "ENGINE = InnoDB DEFAULT CHARSET = utf8mb4 COLLATE = utf8mb4_general_ci";
// The row has to exist before kTakeLock runs: an UPDATE that matches no row would keep no other
// runner out.
constexpr std::string_view kAddLockRow =
    "INSERT IGNORE INTO schema_migrations (version, name) VALUES ('lock', '')";
// InnoDB holds the row until the transaction ends, even if NOW() equals the stored value. Matching
// the primary key locks this row alone, so kRecord can insert others from the second connection
// meanwhile.
constexpr std::string_view kTakeLock =
    "UPDATE schema_migrations SET applied_at = NOW() WHERE version = 'lock'";
constexpr std::string_view kApplied =
    "SELECT version FROM schema_migrations WHERE version <> 'lock'";
constexpr std::string_view kRecord = "INSERT INTO schema_migrations (version, name) VALUES (?, ?)";
// A lock wait gives up after the server's innodb_lock_wait_timeout (50 s by default); a
// runner waits for this many of them before it gives up itself.
constexpr int kLockWaits = 20;

bool StartsWith(const Error& err, std::string_view prefix) {
  return err && err.Text().starts_with(prefix);
}

// 0001_a.sql, ten characters, is the shortest form taken; 0001_.sql has nine. Testing the size
// first keeps the reads of the leading five characters in range.
bool IsMigrationName(std::string_view name) {
  return name.size() > 9 &&
         std::all_of(name.begin(), name.begin() + 4, [](char c) { return c >= '0' && c <= '9'; }) &&
         name[4] == '_' && name.ends_with(".sql");
}

// "Error 1142: ALTER command denied to user ..." names the statement; the reader is told
// which right the login lacks.
std::string WithMissingRight(const Error& err) {
  const std::string& text = err.Text();
  constexpr std::string_view kDenied = "Error 1142: ";
  if (text.starts_with(kDenied)) {
    // In the message above `end` is 17 and kDenied has 12 characters, so the five from 12 on give
    // ALTER.
    if (const auto end = text.find(" command denied"); end != std::string::npos)
      return text + " (the login lacks the " + text.substr(kDenied.size(), end - kDenied.size()) +
             " right)";
  }
  return text;
}

Result<std::vector<Migration>> ListMigrations(const std::filesystem::path& dir) {
  std::vector<Migration> list;
  std::error_code ec;
  for (std::filesystem::directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec)) {
    if (it->path().extension() != ".sql") continue;
    const std::string name = it->path().filename().string();
    if (!IsMigrationName(name))
      return Fail(Error("migration " + name + ": the name must be NNNN_name.sql"));
    list.push_back({name.substr(0, 4), name, it->path()});
  }
  // Named whole: a relative folder is found from a working directory the reader may not know.
  if (ec) {
    return Fail(Error("migrations in " +
                      std::filesystem::absolute(dir).lexically_normal().string() + ": " +
                      ec.message()));
  }
  // Directory order is unspecified. With four digits each, versions sorted as text are in number
  // order, and equal ones end up side by side for the check below.
  std::ranges::sort(list, {}, &Migration::version);
  for (std::size_t i = 1; i < list.size(); ++i) {
    if (list[i].version == list[i - 1].version)
      return Fail(Error("migrations " + list[i - 1].name + " and " + list[i].name +
                        " have the same number"));
  }
  return list;
}

Result<std::string> ReadFile(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  // `in` fails when the file did not open. An empty file passes: inserting nothing marks `text` as
  // failed, not `in`, and gives an empty string.
  if (!in) return Fail(Error("cannot read " + path.string()));
  return text.str();
}

bool Blank(std::string_view text) {
  return text.find_first_not_of(" \t\r\n") == std::string_view::npos;
}

// Keeps the order of `files`. With 0001 and 0003 applied, a 0002 added later is still pending.
std::vector<Migration> Pending(const std::vector<Migration>& files,
                               const std::set<std::string>& applied) {
  std::vector<Migration> pending;
  for (const Migration& m : files) {
    if (!applied.contains(m.version)) pending.push_back(m);
  }
  return pending;
}

}  // namespace

Error Pool::Migrate(const std::filesystem::path& dir) {
  auto files = ListMigrations(dir);
  if (!files) return files.error();
  if (files->empty()) return {};

  // The versions already run; none when the table does not exist yet.
  auto applied = [&]() -> Result<std::optional<std::set<std::string>>> {
    std::set<std::string> versions;
    Error err = Query({}, kApplied, {}, [&](const Row& row) {
      std::string v;
      if (Error e = row.Scan(v)) return e;
      versions.insert(std::move(v));
      return Error{};
    });
    if (StartsWith(err, "Error 1146: ")) return std::nullopt;
    if (err) return Fail(err);
    return versions;
  };
  auto before = applied();
  if (!before) return Error("migrations: " + before.error().Text());
  // With nothing pending, no lock is taken and nothing written, so a login that can only read gets
  // through.
  if (*before && Pending(*files, **before).empty()) return {};

  auto opened = Connection::Open(config_, port_);
  if (!opened) return Error("migrations: " + opened.error().Text());
  Connection& lock = **opened;
  if (!*before) {
    if (Error err = lock.Run(kCreateTable, {}, nullptr).error)
      return Error("migrations: creating schema_migrations: " + WithMissingRight(err));
  }
  if (Error err = lock.Run(kAddLockRow, {}, nullptr).error)
    return Error("migrations: " + WithMissingRight(err));
  if (Error err = lock.Run("BEGIN", {}, nullptr).error) return Error("migrations: " + err.Text());
  Error waited;
  for (int i = 0; i < kLockWaits; ++i) {
    waited = lock.Run(kTakeLock, {}, nullptr).error;
    // Success and other errors leave the loop; a lock wait timeout (1205) goes round again. At 50
    // s each, 20 waits make 1000 s.
    if (!StartsWith(waited, "Error 1205: ")) break;
  }
  if (waited) return Error("migrations: waiting for the lock: " + WithMissingRight(waited));

  // Another process may have run them while this one waited for the lock.
  auto now = applied();
  if (!now) return Error("migrations: " + now.error().Text());
  // Scripts need their own connection: statements such as ALTER TABLE commit implicitly, and on
  // `lock` that would free the row while migrations still run.
  auto script = Connection::Open(config_, port_);
  if (!script) return Error("migrations: " + script.error().Text());
  for (const Migration& m : Pending(*files, now->value_or(std::set<std::string>{}))) {
    auto text = ReadFile(m.path);
    if (!text) return Error("migration " + m.name + ": " + text.error().Text());
    if (!Blank(*text)) {
      if (Error err = (*script)->RunScript(*text).error)
        return Error("migration " + m.name + ": " + WithMissingRight(err));
    }
    const Param record[] = {m.version, m.name};
    // Comes after the script, so one that fails midway stays unrecorded and the next run starts it
    // from its first statement.
    if (Error err = (*script)->Run(kRecord, record, nullptr).error)
      return Error("migration " + m.name + ": recording it: " + WithMissingRight(err));
  }
  return lock.Run("COMMIT", {}, nullptr).error;
}

}  // namespace platform::mysql
