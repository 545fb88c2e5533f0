// blog-import: brings the articles of another blog's export into this blog's database, with
// the same configuration file as the server and run from the same folder (cmd/app), so that
// pending migrations are found and run first.
#include <unistd.h>

#include <cstdio>
#include <iostream>

#include "internal/platform/flag/flag.hpp"
#include "internal/platform/log/log.hpp"
#include "internal/service_provider/service_provider.hpp"
#include "internal/services/importer/import.hpp"

int main(int argc, char* argv[]) {
  platform::flag::FlagSet flags(argc > 0 ? argv[0] : "blog-import");
  const std::string& config = flags.String("config", "../../config/.env", "path to .env config");
  const std::string& wordpress =
      flags.String("wordpress", "", "a WordPress export (WXR, from Tools → Export)");
  const std::string& ghost = flags.String("ghost", "", "a Ghost export (its JSON file)");
  const std::string& pictures = flags.String(
      "pictures", "",
      "a zip or tar of the blog's pictures: wp-content/uploads, or Ghost's content/images");
  flags.ParseOrExit(argc, argv);
  if (wordpress.empty() == ghost.empty()) {
    std::cerr << "blog-import: one of -wordpress and -ghost is needed\n" << flags.Usage();
    return 2;
  }

  const char* containerArgs[] = {argv[0], "-config", config.c_str()};
  auto sp = blog::service_provider::Init(3, containerArgs);
  if (!sp) platform::log::Fatal(sp.error().Text());
  const blog::IServiceProvider& c = **sp;
  const blog::writes::ImportServices services{.commit = {.transactions = c.GetTransactions(),
                                                         .audit = c.GetAuditRepository(),
                                                         .generation = c.GetCacheGeneration(),
                                                         .cache = c.GetCacheService(),
                                                         .env = c.GetEnvService()},
                                              .articles = c.GetArticleRepository(),
                                              .tags = c.GetTagRepository(),
                                              .links = c.GetArticleTagRepository(),
                                              .search = c.GetSearchService(),
                                              .media = c.GetMediaRepository(),
                                              .imports = c.GetImportRepository()};

  const bool terminal = ::isatty(STDERR_FILENO) == 1;
  blog::importer::ImportOptions options{
      .exportFile = wordpress.empty() ? ghost : wordpress,
      .pictures = pictures.empty() ? std::nullopt : std::optional<std::filesystem::path>(pictures),
      .actor = {.user = "blog-import", .address = "command line"},
      .progress = [terminal](std::int64_t done, std::int64_t total) {
        if (terminal)
          std::fprintf(stderr, "\rимпорт: %lld из %lld", static_cast<long long>(done),
                       static_cast<long long>(total));
      }};
  auto report = wordpress.empty()
                    ? blog::importer::ImportGhost(services, platform::Context(), options)
                    : blog::importer::ImportWordPress(services, platform::Context(), options);
  if (terminal) std::fputs("\n", stderr);
  if (!report) {
    std::cerr << "blog-import: " << report.error().Text() << "\n";
    return 1;
  }
  std::cout << report->Text();
  return 0;
}
