/*
 * Keeps uploaded files in a temporary folder and runs one import of them on a background thread
 * while callers poll its status. Keep fills the folder, Start hands it to Run, and Run deletes it
 * whether the import worked or not, so the next import needs its files sent again. mutex_ guards
 * status_ and running_; Run reads folder_ without it, which holds because Keep and Start refuse to
 * touch the folder while running_ is set.
 */
#include "internal/services/importer/job.hpp"

#include <cstdlib>

namespace blog::importer {

namespace {

constexpr std::string_view kExport = "export";
constexpr std::string_view kPictures = "pictures";

}  // namespace

ImportJob::~ImportJob() {
  // Waits for a running import to end, since nothing here cancels it; removing the folder first
  // would take the files away from under Run.
  if (thread_.joinable()) thread_.join();
  std::error_code ec;
  // Only files that were kept but not imported are left by now, as Run clears folder_ itself.
  if (!folder_.empty()) std::filesystem::remove_all(folder_, ec);
}

platform::Error ImportJob::Staged() {
  if (!folder_.empty()) return {};
  std::string pattern = (std::filesystem::temp_directory_path() / "blog-import-XXXXXX").string();
  if (::mkdtemp(pattern.data()) == nullptr)
    return platform::Error("cannot make a temporary folder for the import");
  folder_ = pattern;
  return {};
}

platform::Error ImportJob::Keep(std::string_view part, const std::filesystem::path& from) {
  if (part != kExport && part != kPictures) return platform::Error::Status(400, "Bad Request");
  std::lock_guard lock(mutex_);
  if (running_) return platform::Error::Status(409, "an import is running");
  if (platform::Error err = Staged()) return err;
  const std::filesystem::path to = folder_ / part;
  std::error_code ec;
  // create_hard_link fails when the name exists, so the old file goes first and a second upload of
  // a part replaces the first.
  std::filesystem::remove(to, ec);
  // The body's file goes with its request: a second name keeps it, or a copy across devices.
  std::filesystem::create_hard_link(from, to, ec);
  if (ec) std::filesystem::copy_file(from, to, ec);
  if (ec) return platform::Error("cannot keep the uploaded file: " + ec.message());
  return {};
}

platform::Error ImportJob::Start(Format format, Actor actor) {
  std::lock_guard lock(mutex_);
  if (running_) return platform::Error::Status(409, "an import is running");
  if (folder_.empty() || !std::filesystem::exists(folder_ / kExport))
    return platform::Error::Status(400, "no export file was sent");
  // With running_ false the last Run has released mutex_ for the final time, so joining under the
  // lock cannot deadlock.
  if (thread_.joinable()) thread_.join();
  running_ = true;
  status_ = Status{.state = "running", .done = 0, .total = 0, .report = {}, .error = {}};
  thread_ = std::jthread([this, format, actor = std::move(actor)] { Run(format, actor); });
  return {};
}

void ImportJob::Run(Format format, const Actor& actor) {
  std::optional<std::filesystem::path> pictures;
  if (std::filesystem::exists(folder_ / kPictures)) pictures = folder_ / kPictures;
  const ImportOptions options{.exportFile = folder_ / kExport,
                              .pictures = pictures,
                              .actor = actor,
                              .progress = [this](std::int64_t done, std::int64_t total) {
                                std::lock_guard lock(mutex_);
                                status_.done = done;
                                status_.total = total;
                              }};
  // Runs without mutex_, because the progress callback locks it and std::mutex is not recursive.
  auto report = format == Format::kWordPress
                    ? ImportWordPress(services_, platform::Context{}, options)
                    : ImportGhost(services_, platform::Context{}, options);
  std::lock_guard lock(mutex_);
  if (report) {
    status_.state = "done";
    status_.report = report->Text();
  } else {
    status_.state = "failed";
    status_.error = report.error().Text();
  }
  std::error_code ec;
  // Clearing the folder and running_ under one lock means the next Keep finds folder_ empty and
  // makes a new one.
  std::filesystem::remove_all(folder_, ec);
  folder_.clear();
  running_ = false;
}

ImportJob::Status ImportJob::Current() const {
  std::lock_guard lock(mutex_);
  return status_;
}

}  // namespace blog::importer
