/*
 * Hands log lines from callers to one writer thread. Write appends to a shared buffer under the
 * mutex; the writer swaps the whole buffer out, releases the lock and only then touches the file.
 * Once the thread runs, it alone uses the descriptor until the destructor has joined it.
 */
#include "internal/platform/accesslog/access_log.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>

namespace platform::accesslog {

namespace {

// A reopen request sets a flag without waking the writer, so an idle writer wakes this often to
// notice it.
constexpr auto kReopenPoll = std::chrono::milliseconds(200);

platform::Result<int> OpenFile(const std::string& path) {
  if (path == "-") return STDOUT_FILENO;
  const int fd = ::open(path.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0640);
  if (fd < 0) {
    return std::unexpected(platform::Error("open " + path + ": " + std::strerror(errno)));
  }
  return fd;
}

// Writes all of `data`, or reports that the disk refused it.
bool WriteAll(int fd, std::string_view data) {
  while (!data.empty()) {
    const ssize_t n = ::write(fd, data.data(), data.size());
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    // A write may be partial: if 60 of 100 bytes went out, the next round sends the other 40.
    data.remove_prefix(static_cast<std::size_t>(n));
  }
  return true;
}

}  // namespace

platform::Result<std::unique_ptr<AccessLog>> AccessLog::Open(std::string path,
                                                             std::size_t queueBytes) {
  auto fd = OpenFile(path);
  if (!fd) return std::unexpected(fd.error());
  return std::make_unique<AccessLog>(Key{}, std::move(path), *fd, queueBytes);
}

// The writer can use every member at once, because writer_ is declared last and so starts after
// the others are initialised.
AccessLog::AccessLog(Key, std::string path, int fd, std::size_t queueBytes)
    : path_(std::move(path)), fd_(fd), queueBytes_(queueBytes), writer_([this] { Run(); }) {}

AccessLog::~AccessLog() {
  {
    std::lock_guard lock(mutex_);
    stopping_ = true;
  }
  wake_.notify_one();
  writer_.join();
  if (fd_ != STDOUT_FILENO) ::close(fd_);
}

void AccessLog::Write(std::string_view line) {
  {
    std::lock_guard lock(mutex_);
    // The 1 is the newline: with a bound of 10 and 6 bytes queued, a line of 3 fits and a line of
    // 4 is dropped.
    if (queued_.size() + line.size() + 1 > queueBytes_) {
      dropped_.fetch_add(1, std::memory_order_relaxed);
      return;
    }
    queued_.append(line);
    queued_ += '\n';
    ++queuedLines_;
  }
  wake_.notify_one();
}

void AccessLog::Run() {
  std::string batch;
  for (;;) {
    std::uint64_t lines = 0;
    bool stop = false;
    {
      std::unique_lock lock(mutex_);
      wake_.wait_for(lock, kReopenPoll, [this] { return stopping_ || !queued_.empty(); });
      batch.swap(queued_);
      queued_.clear();
      lines = queuedLines_;
      queuedLines_ = 0;
      // Read under the same lock as the swap, so on a stop the batch holds all remaining lines and
      // is written before the return.
      stop = stopping_;
    }
    ReopenIfAsked();
    if (!batch.empty()) Flush(batch, lines);
    batch.clear();
    if (stop) return;
  }
}

// A batch counts as a whole: if its write fails partway, all its lines are counted as dropped.
void AccessLog::Flush(const std::string& batch, std::uint64_t lines) {
  if (WriteAll(fd_, batch)) {
    written_.fetch_add(lines, std::memory_order_relaxed);
  } else {
    dropped_.fetch_add(lines, std::memory_order_relaxed);
  }
}

void AccessLog::ReopenIfAsked() {
  // The exchange clears the request as it reads it, so several requests made before this point
  // cause one reopen.
  if (!reopen_.exchange(false, std::memory_order_relaxed) || path_ == "-") return;
  auto fd = OpenFile(path_);
  if (!fd) return;  // keep writing to the old file rather than losing lines
  ::close(fd_);
  fd_ = *fd;
}

}  // namespace platform::accesslog
