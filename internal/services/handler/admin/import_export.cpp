/*
 * Serves the import and export page, its JSON endpoints and the export download. An import takes
 * several requests: files are handed to the shared ImportJob, a start request names the format,
 * and status requests then read the job's progress. The job, not the handlers, holds all state
 * between these requests, so it must outlive them. The export keeps nothing between requests: it
 * writes an archive to a temporary file and streams that file as the answer.
 */
#include "internal/services/handler/admin/import_export.hpp"

#include <unistd.h>

#include <cstdlib>
#include <ctime>

#include <nlohmann/json.hpp>

#include "internal/platform/http/open_file.hpp"
#include "internal/services/backup/backup.hpp"
#include "internal/services/handler/admin/actor.hpp"

namespace blog::handler::admin {

namespace {

namespace http = platform::http;
using platform::Value;

// The value of `name` in a query of plain words ("part=export").
std::string_view QueryValue(std::string_view query, std::string_view name) {
  // Each turn cuts one pair off the front. For "a=1&part=export" the first cut ends at 3 and drops
  // 4 characters, leaving "part=export"; the last pair has no '&', so both lengths are clamped to
  // what is left. Values are returned as sent, without percent-decoding, and point into the
  // query's own memory.
  while (!query.empty()) {
    const std::size_t amp = std::min(query.find('&'), query.size());
    const std::string_view pair = query.substr(0, amp);
    query.remove_prefix(std::min(amp + 1, query.size()));
    // The size test comes first because it makes the index valid. The '=' test keeps "part" from
    // matching "partial=1".
    if (pair.size() > name.size() && pair.starts_with(name) && pair[name.size()] == '=')
      return pair.substr(name.size() + 1);
  }
  // A missing name and a name with an empty value look the same to the caller.
  return {};
}

void SetJSON(http::Context& c, int status, const nlohmann::json& body) {
  c.Res().SetStatus(status);
  c.Res().SetHeader("Content-Type", "application/json");
  // Compact output. With the replace handler, bytes that are not valid UTF-8 turn into the
  // replacement character, where the default handler would throw.
  c.Res().SetBody(body.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace));
}

Value ToValue(const importer::ImportJob::Status& s) {
  return Value::Map{{"state", s.state},
                    {"done", s.done},
                    {"total", s.total},
                    {"report", s.report},
                    {"error", s.error}};
}

}  // namespace

http::Handler ImportPageHandler(importer::ImportJob& job) {
  return [&job](http::Context& c) -> platform::Error {
    return c.Render("admin/import",
                    Value::Map{{"section", "import"},
                               {"title", "Импорт и экспорт"},
                               {"status", ToValue(job.Current())},
                               {"uploadLimit", static_cast<std::int64_t>(kImportUploadLimit)},
                               {"uploadLimitText", "512 МБ"}},
                    "admin/_layout");
  };
}

http::Handler ImportFileHandler(importer::ImportJob& job) {
  return [&job](http::Context& c) -> platform::Error {
    // The upload arrives as a file on disk rather than as bytes in memory; an empty path means
    // there is nothing to keep.
    if (c.BodyFile().empty()) return platform::Error::Status(400, "Bad Request");
    if (platform::Error err =
            job.Keep(QueryValue(c.RawQuery(), "part"), std::string(c.BodyFile()))) {
      // An error with a status code is the job's answer to the user and goes out as JSON with that
      // code. One without is an internal failure and is left to the application.
      if (!err.StatusCode()) return err;
      SetJSON(c, *err.StatusCode(), {{"error", err.Text()}});
      return {};
    }
    SetJSON(c, 200, {{"kept", true}});
    return {};
  };
}

http::Handler ImportStartHandler(importer::ImportJob& job) {
  return [&job](http::Context& c) -> platform::Error {
    const std::string_view format = QueryValue(c.RawQuery(), "format");
    // Checked before the choice below, which would otherwise take any unknown word for Ghost.
    if (format != "wordpress" && format != "ghost")
      return platform::Error::Status(400, "Bad Request");
    platform::Error err = job.Start(format == "wordpress" ? importer::ImportJob::Format::kWordPress
                                                          : importer::ImportJob::Format::kGhost,
                                    ActorOf(c));
    if (err && !err.StatusCode()) return err;
    // Both outcomes share one shape: a started import answers 202 with an empty error text, a
    // refused one its own status with the reason.
    SetJSON(c, err ? *err.StatusCode() : 202, {{"error", err ? err.Text() : ""}});
    return {};
  };
}

http::Handler ImportStatusHandler(importer::ImportJob& job) {
  return [&job](http::Context& c) -> platform::Error {
    // Read once, so that the five fields come from one answer of the job and not from several
    // while it moves on.
    const importer::ImportJob::Status s = job.Current();
    SetJSON(c, 200,
            {{"state", s.state},
             {"done", s.done},
             {"total", s.total},
             {"report", s.report},
             {"error", s.error}});
    return {};
  };
}

http::Handler ExportHandler(IBackupRepository& rows, ITransactions& transactions) {
  return [&rows, &transactions](http::Context& c) -> platform::Error {
    std::string path = (std::filesystem::temp_directory_path() / "blog-export-XXXXXX").string();
    // mkstemp rewrites the six X characters in place and creates the file, so the name is unique.
    // Only the name is needed from here on, as the export opens the path itself.
    const int fd = ::mkstemp(path.data());
    if (fd < 0) return platform::Error("cannot make a temporary file for the export");
    ::close(fd);
    auto counts = backup::Export(rows, transactions, c.RequestContext(), path);
    // Opened after the export has written the archive and before its name is removed; on POSIX an
    // open file stays readable without a name. After a failed export this is only a placeholder,
    // so counts has to be checked before file.
    auto file = counts ? http::OpenFile::Open(path)
                       : platform::Result<std::shared_ptr<const http::OpenFile>>();
    // The open file is read as the answer goes; its name is no longer needed.
    std::error_code ec;
    // Done ahead of the error checks so that a failed export or open leaves no file behind. The
    // error_code form keeps a failed removal from throwing.
    std::filesystem::remove(path, ec);
    if (!counts) return counts.error();
    if (!file) return file.error();
    char day[16];
    const std::time_t now = std::time(nullptr);
    std::tm utc{};
    gmtime_r(&now, &utc);
    std::strftime(day, sizeof day, "%Y-%m-%d", &utc);
    c.Res().SetHeader("Content-Type", "application/gzip");
    c.Res().SetHeader("Content-Disposition",
                      "attachment; filename=\"blog-export-" + std::string(day) + ".tar.gz\"");
    c.Res().SetFile(*file);
    return {};
  };
}

}  // namespace blog::handler::admin
