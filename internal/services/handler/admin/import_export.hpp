#pragma once

#include <cstdint>

#include "internal/interfaces/backup.hpp"
#include "internal/interfaces/transactions.hpp"
#include "internal/platform/http/app.hpp"
#include "internal/services/importer/job.hpp"

namespace blog::handler::admin {

// What one file sent to the import may weigh; it is streamed to a temporary file.
inline constexpr std::uint64_t kImportUploadLimit = 512ull << 20;

// The page "Импорт и экспорт" (GET /admin/import), the upload of one file of the next import
// (POST /admin/import/file?part=export|pictures, the file as the body), its start
// (POST /admin/import/start?format=wordpress|ghost, 202), its progress and report as JSON
// (GET /admin/import/status), and the blog's export as a download (GET /admin/export).
platform::http::Handler ImportPageHandler(importer::ImportJob& job);
platform::http::Handler ImportFileHandler(importer::ImportJob& job);
platform::http::Handler ImportStartHandler(importer::ImportJob& job);
platform::http::Handler ImportStatusHandler(importer::ImportJob& job);
platform::http::Handler ExportHandler(IBackupRepository& rows, ITransactions& transactions);

}  // namespace blog::handler::admin
