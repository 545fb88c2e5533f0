#pragma once

#include <chrono>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "internal/platform/error/error.hpp"

namespace platform::http {

// A regular file held open for serving, with what a response needs to know of it. The
// descriptor closes with the last owner, so a response keeps streaming a file that the
// open-file store has meanwhile dropped.
class OpenFile {
  // Only Open() makes one.
  struct Key {
    explicit Key() = default;
  };

 public:
  // Opens a regular file; an error for anything else (missing, directory, unreadable).
  static Result<std::shared_ptr<const OpenFile>> Open(const std::string& path);

  OpenFile(Key, int fd, std::uint64_t size, std::int64_t modifiedAt);

  OpenFile(const OpenFile&) = delete;
  OpenFile& operator=(const OpenFile&) = delete;
  ~OpenFile();

  int Fd() const { return fd_; }
  std::uint64_t Size() const { return size_; }
  // Modification time in whole seconds since the epoch.
  std::int64_t ModifiedAt() const { return modifiedAt_; }
  // What tells this state of the file from an earlier one at the same path: the inode and the
  // modification time to the nanosecond, besides the size.
  std::uint64_t Inode() const { return inode_; }
  std::int64_t ModifiedAtNanos() const { return modifiedAtNanos_; }
  const std::string& MediaType() const { return mediaType_; }

  // Reads up to `size` bytes at `offset`; the count read, 0 at the end of the file.
  Result<std::size_t> ReadAt(std::uint64_t offset, char* out, std::size_t size) const;

 private:
  int fd_;
  std::uint64_t size_;
  std::int64_t modifiedAt_;
  std::uint64_t inode_ = 0;
  std::int64_t modifiedAtNanos_ = 0;
  std::string mediaType_;
};

}  // namespace platform::http
