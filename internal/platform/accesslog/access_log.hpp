#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>

#include "internal/platform/error/error.hpp"

namespace platform::accesslog {

// Appends lines to a file (or standard output for "-") from a thread of its own, so that a
// request never waits for the disk. Lines queue in memory up to a bound; past it, or when a
// write fails (a full disk), lines are dropped and counted.
class AccessLog {
 public:
  static constexpr std::size_t kDefaultQueueBytes = 4 << 20;

  // Opens (creating with mode 0640, appending) the file, or refuses with the system's reason.
  static platform::Result<std::unique_ptr<AccessLog>> Open(
      std::string path, std::size_t queueBytes = kDefaultQueueBytes);
  // Writes what is queued, then stops the thread.
  ~AccessLog();
  AccessLog(const AccessLog&) = delete;
  AccessLog& operator=(const AccessLog&) = delete;

  // Queues one line (without its newline); never blocks on the disk.
  void Write(std::string_view line);
  // Asks the writer to reopen the file before its next write (after a rotation). Safe to call
  // from a signal handler.
  void RequestReopen() { reopen_.store(true, std::memory_order_relaxed); }

  std::uint64_t Written() const { return written_.load(std::memory_order_relaxed); }
  std::uint64_t Dropped() const { return dropped_.load(std::memory_order_relaxed); }

 private:
  struct Key {};

 public:
  AccessLog(Key, std::string path, int fd, std::size_t queueBytes);

 private:
  void Run();
  void Flush(const std::string& batch, std::uint64_t lines);
  void ReopenIfAsked();

  const std::string path_;
  int fd_;
  const std::size_t queueBytes_;
  std::mutex mutex_;
  std::condition_variable wake_;
  std::string queued_;
  std::uint64_t queuedLines_ = 0;
  bool stopping_ = false;
  std::atomic<bool> reopen_{false};
  std::atomic<std::uint64_t> written_{0};
  std::atomic<std::uint64_t> dropped_{0};
  std::thread writer_;
};

}  // namespace platform::accesslog
