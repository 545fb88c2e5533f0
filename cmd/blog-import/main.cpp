// blog-import: brings the articles of another blog's export into this blog's database, and
// writes or restores this blog's own export. It takes the server's configuration file and
// runs from the server's folder (cmd/app), so that pending migrations are found and run first.
#include <unistd.h>

#include <cstdio>
#include <iostream>

#include "internal/platform/flag/flag.hpp"
#include "internal/platform/log/log.hpp"
#include "internal/service_provider/service_provider.hpp"
#include "internal/services/backup/backup.hpp"
#include "internal/services/importer/import.hpp"

namespace {

// Named as the one who acts in both an import and a restore; an export takes no actor.
const blog::Actor kActor = {.user = "blog-import", .address = "command line"};

// The services that a write needs to commit, gathered in one place because import and restore both
// pass them on.
blog::writes::CommitServices CommitServicesOf(const blog::IServiceProvider& c) {
  return {.transactions = c.GetTransactions(),
          .audit = c.GetAuditRepository(),
          .generation = c.GetCacheGeneration(),
          .cache = c.GetCacheService(),
          .env = c.GetEnvService()};
}

void PrintCounts(const blog::backup::Counts& counts) {
  for (const auto& [table, rows] : counts) std::cout << table << ": " << rows << "\n";
}

// Status 1 means that the work itself failed; a wrong choice of flags ends with 2 in main.
// Returning the status, rather than exiting here, lets main destroy the service provider on its
// way out.
int Refused(const platform::Error& err) {
  std::cerr << "blog-import: " << err.Text() << "\n";
  return 1;
}

// Expects exactly one of wordpress and ghost to be set, which main has checked. An empty wordpress
// selects Ghost twice below, for the file and for the importer, and the two choices must agree.
int Import(const blog::IServiceProvider& c, const std::string& wordpress, const std::string& ghost,
           const std::string& pictures) {
  const blog::writes::ImportServices services{.commit = CommitServicesOf(c),
                                              .articles = c.GetArticleRepository(),
                                              .tags = c.GetTagRepository(),
                                              .links = c.GetArticleTagRepository(),
                                              .search = c.GetSearchService(),
                                              .media = c.GetMediaRepository(),
                                              .imports = c.GetImportRepository()};
  // Progress is drawn only on a terminal, so that stderr sent to a file holds errors and no
  // counter.
  const bool terminal = ::isatty(STDERR_FILENO) == 1;
  blog::importer::ImportOptions options{
      .exportFile = wordpress.empty() ? ghost : wordpress,
      .pictures = pictures.empty() ? std::nullopt : std::optional<std::filesystem::path>(pictures),
      .actor = kActor,
      .progress = [terminal](std::int64_t done, std::int64_t total) {
        // The carriage return moves back to the start of the line, so each count overwrites the
        // one before.
        if (terminal)
          std::fprintf(stderr, "\rимпорт: %lld из %lld", static_cast<long long>(done),
                       static_cast<long long>(total));
      }};
  auto report = wordpress.empty()
                    ? blog::importer::ImportGhost(services, platform::Context(), options)
                    : blog::importer::ImportWordPress(services, platform::Context(), options);
  // Leaves the progress line before anything else is printed, an error included, which is why it
  // comes before the check of the report.
  if (terminal) std::fputs("\n", stderr);
  if (!report) return Refused(report.error());
  std::cout << report->Text();
  return 0;
}

}  // namespace

int main(int argc, char* argv[]) {
  // The flags are bound as references before parsing and read after it. A copy taken here would
  // keep the default, whatever the command line says.
  platform::flag::FlagSet flags(argc > 0 ? argv[0] : "blog-import");
  const std::string& config = flags.String("config", "../../config/.env", "path to .env config");
  const std::string& wordpress =
      flags.String("wordpress", "", "import a WordPress export (WXR, from Tools → Export)");
  const std::string& ghost = flags.String("ghost", "", "import a Ghost export (its JSON file)");
  const std::string& pictures = flags.String(
      "pictures", "",
      "a zip or tar of the blog's pictures: wp-content/uploads, or Ghost's content/images");
  const std::string& exportTo = flags.String("export", "", "write this blog's export (.tar.gz)");
  const std::string& restore =
      flags.String("restore", "", "restore an export into the empty database");
  const std::string& replace =
      flags.String("replace", "", "restore an export, deleting everything the database holds");
  flags.ParseOrExit(argc, argv);
  // Each flag that was given counts as 1: -wordpress with -ghost makes 2 and no mode at all makes
  // 0, and both are refused before the database is touched. -pictures is not a mode; only an
  // import reads it.
  const int modes =
      !wordpress.empty() + !ghost.empty() + !exportTo.empty() + !restore.empty() + !replace.empty();
  if (modes != 1) {
    std::cerr << "blog-import: one of -wordpress, -ghost, -export, -restore and -replace is "
                 "needed\n"
              << flags.Usage();
    return 2;
  }

  // The provider reads a command line of its own, so it is handed one with just the configuration
  // path and not the flags of this tool. The 3 passed to Init is the length of this array and has
  // to change with it.
  const char* containerArgs[] = {argv[0], "-config", config.c_str()};
  auto sp = blog::service_provider::Init(3, containerArgs);
  if (!sp) platform::log::Fatal(sp.error().Text());
  const blog::IServiceProvider& c = **sp;
  if (!exportTo.empty()) {
    auto counts = blog::backup::Export(c.GetBackupRepository(), c.GetTransactions(),
                                       platform::Context(), exportTo);
    if (!counts) return Refused(counts.error());
    PrintCounts(*counts);
    return 0;
  }
  // Both flags lead to the same restore. Only one of the two paths is set, and the last argument,
  // true for -replace alone, permits deleting what the database holds.
  if (!restore.empty() || !replace.empty()) {
    auto counts = blog::backup::Restore(
        {.commit = CommitServicesOf(c), .rows = c.GetBackupRepository()}, platform::Context(),
        kActor, restore.empty() ? replace : restore, !replace.empty());
    if (!counts) return Refused(counts.error());
    PrintCounts(*counts);
    return 0;
  }
  // Just one mode was given and the other three have returned above, so either wordpress or ghost
  // is set here.
  return Import(c, wordpress, ghost, pictures);
}
