/*
 * Opens a regular file and takes its size, times and inode from the open descriptor, so they
 * belong to the very file that will be read, even if the path is replaced meanwhile. The media
 * type comes from the extension or, failing that, from the first bytes. Reads pass their own
 * offset and move no shared file position, so several responses can use one object.
 */
#include "internal/platform/http/open_file.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "internal/platform/http/media_type.hpp"

namespace platform::http {

namespace {
Error SystemError(std::string_view what) {
  return Error(std::string(what) + ": " + std::strerror(errno));
}
}  // namespace

OpenFile::OpenFile(Key, int fd, std::uint64_t size, std::int64_t modifiedAt)
    : fd_(fd), size_(size), modifiedAt_(modifiedAt) {}

OpenFile::~OpenFile() { ::close(fd_); }

Result<std::shared_ptr<const OpenFile>> OpenFile::Open(const std::string& path) {
  // O_NONBLOCK keeps the open from hanging on a FIFO that has no writer; the check for a regular
  // file then rejects it.
  int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) return Fail(SystemError("open " + path));
  struct stat st {};
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    ::close(fd);
    return Fail(Error("open " + path + ": not a regular file"));
  }
  // Owned from here on, so every path below closes it.
  auto file = std::make_shared<OpenFile>(Key(), fd, static_cast<std::uint64_t>(st.st_size),
                                         static_cast<std::int64_t>(st.st_mtim.tv_sec));
  file->inode_ = static_cast<std::uint64_t>(st.st_ino);
  file->modifiedAtNanos_ = static_cast<std::int64_t>(st.st_mtim.tv_sec) * 1'000'000'000 +
                           static_cast<std::int64_t>(st.st_mtim.tv_nsec);
  std::string type(MediaTypeByExtension(path));
  if (type.empty()) {
    std::string head(512, '\0');
    auto n = file->ReadAt(0, head.data(), head.size());
    if (!n) return Fail(n.error());
    // A 10-byte file leaves 10 characters here, so the zero padding is not sniffed as content.
    head.resize(*n);
    type = SniffMediaType(head);
  }
  file->mediaType_ = std::move(type);
  return file;
}

Result<std::size_t> OpenFile::ReadAt(std::uint64_t offset, char* out, std::size_t size) const {
  // A read interrupted by a signal is tried again, up to 100 times in all.
  for (int attempt = 0; attempt < 100; ++attempt) {
    ssize_t n = ::pread(fd_, out, size, static_cast<off_t>(offset));
    if (n >= 0) return static_cast<std::size_t>(n);
    if (errno != EINTR) return Fail(SystemError("read"));
  }
  return Fail(Error("read: interrupted"));
}

}  // namespace platform::http
