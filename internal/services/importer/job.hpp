#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <thread>

#include "internal/services/importer/import.hpp"

namespace blog::importer {

// An import that the admin page starts and follows: the files it is given are kept in a
// temporary folder of its own until it has run, and it runs on a thread of its own, one at a
// time, telling how far it got.
class ImportJob {
 public:
  enum class Format { kWordPress, kGhost };
  struct Status {
    std::string state = "idle";  // "idle", "running", "done" or "failed"
    std::int64_t done = 0;
    std::int64_t total = 0;
    std::string report;  // once done
    std::string error;   // once failed
  };

  // `owner` keeps what the services refer to for as long as the job is.
  ImportJob(writes::ImportServices services, std::shared_ptr<const void> owner)
      : owner_(std::move(owner)), services_(std::move(services)) {}
  ~ImportJob();
  ImportJob(const ImportJob&) = delete;
  ImportJob& operator=(const ImportJob&) = delete;

  // Keeps the file at `from` as the next import's "export" or "pictures"; an error while an
  // import runs, or for another part.
  platform::Error Keep(std::string_view part, const std::filesystem::path& from);
  // Starts the import of the kept files; an error while one runs or with no export kept.
  platform::Error Start(Format format, Actor actor);
  Status Current() const;

 private:
  void Run(Format format, const Actor& actor);
  platform::Error Staged();

  std::shared_ptr<const void> owner_;
  writes::ImportServices services_;
  mutable std::mutex mutex_;
  Status status_;
  std::filesystem::path folder_;  // the kept files; empty when none
  bool running_ = false;
  std::jthread thread_;
};

}  // namespace blog::importer
