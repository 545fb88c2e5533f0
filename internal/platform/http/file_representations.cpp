#include "internal/platform/http/file_representations.hpp"

namespace platform::http {

namespace {

bool ReadWhole(const OpenFile& file, std::string& out) {
  out.resize(static_cast<std::size_t>(file.Size()));
  std::size_t done = 0;
  while (done < out.size()) {
    auto n = file.ReadAt(done, out.data() + done, out.size() - done);
    if (!n || *n == 0) return false;
    done += *n;
  }
  return true;
}

}  // namespace

std::shared_ptr<const Representation> FileRepresentations::Find(const std::string& path,
                                                                const OpenFile& file,
                                                                const std::string& etag) {
  // Read under the lock (a file of at most kMaxCompressedFileSize, once per change), so that
  // requests meeting a new state of the file share one representation and compress it once.
  std::lock_guard lock(mutex_);
  if (auto it = entries_.find(path); it != entries_.end()) {
    const Entry& e = it->second;
    if (e.inode == file.Inode() && e.modifiedAtNanos == file.ModifiedAtNanos() &&
        e.size == file.Size()) {
      return e.representation;
    }
  }
  std::string bytes;
  if (!ReadWhole(file, bytes)) return nullptr;
  auto representation = std::make_shared<const Representation>(std::move(bytes), file.MediaType(),
                                                               etag, compress::Effort::kSmallest);
  entries_.insert_or_assign(
      path, Entry{file.Inode(), file.ModifiedAtNanos(), file.Size(), representation});
  return representation;
}

}  // namespace platform::http
