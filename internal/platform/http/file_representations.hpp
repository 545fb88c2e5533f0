#pragma once

#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <unordered_map>

#include "internal/platform/http/open_file.hpp"
#include "internal/platform/http/representation.hpp"

namespace platform::http {

// Files too large to hold in memory and compress on a request's time are sent as they are.
inline constexpr std::uint64_t kMaxCompressedFileSize = 1 << 20;

// Text files of a static directory held in memory with their compressed forms (made with the
// smallest output, once), each kept until the file on disk is another: another inode, size or
// modification time. Shared by every thread.
class FileRepresentations {
 public:
  // The representation of `file` as opened for `path`, with `etag`; nullptr when the file can
  // no longer be read whole.
  std::shared_ptr<const Representation> Find(const std::string& path, const OpenFile& file,
                                             const std::string& etag);

 private:
  struct Entry {
    std::uint64_t inode;
    std::int64_t modifiedAtNanos;
    std::uint64_t size;
    std::shared_ptr<const Representation> representation;
  };

  std::mutex mutex_;
  // Keys are paths that named a file, so there are no more than the directory has entries.
  std::unordered_map<std::string, Entry> entries_;
};

}  // namespace platform::http
