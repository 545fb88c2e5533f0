#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>

#include "internal/services/importer/report.hpp"
#include "internal/services/writes/import.hpp"

namespace blog::importer {

struct ImportOptions {
  std::filesystem::path exportFile;
  // The other blog's pictures (a zip or tar of its uploads or images folder); without it the
  // links to them stay as they are and the report lists them.
  std::optional<std::filesystem::path> pictures;
  Actor actor;
  // Told of the items done out of all, after each batch.
  std::function<void(std::int64_t done, std::int64_t total)> progress;
};

// Imports a WordPress export. The whole file is read once first, so that a refused or cut
// file writes nothing; then the posts are written in batches of transactions, each item keyed
// by its id in the export, so that a run cut short can run again and doubles nothing.
platform::Result<Report> ImportWordPress(const writes::ImportServices& services,
                                         const platform::Context& ctx,
                                         const ImportOptions& options);

// Imports a Ghost export (its JSON, versions 1 to 5): the posts with their HTML, or the HTML
// rendered from the editor's document where the export has none, custom excerpt, dates,
// status, tags and feature image; `pictures` is then a zip or tar of content/images.
platform::Result<Report> ImportGhost(const writes::ImportServices& services,
                                     const platform::Context& ctx, const ImportOptions& options);

}  // namespace blog::importer
