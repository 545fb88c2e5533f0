/*
 * Reads a file through one buffer and hands each line to a callback, without its line ending. The
 * loop first delivers the lines already in the buffer, and only when none is complete does it make
 * room and read more. A view passed to the callback is valid only until the callback returns,
 * since later steps move or reallocate the bytes.
 */
#include "internal/services/env/line_reader.hpp"

#include <fcntl.h>
#include <unistd.h>
#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstring>
#include <string>

namespace blog::env {
namespace {

constexpr std::size_t kInitialBuffer = 4096;
// A line and its line feed must fit in the buffer.
constexpr std::size_t kMaxBuffer = kMaxLineBytes + 1;

platform::Error SystemError(std::string_view op, std::string_view path, int err) {
  std::string reason = std::strerror(err);
  if (!reason.empty()) {
    // Lowered to fit after the prefix: "open a.env: no such file or directory".
    reason[0] = static_cast<char>(std::tolower(static_cast<unsigned char>(reason[0])));
  }
  return platform::Error(std::string(op) + " " + std::string(path) + ": " + reason);
}

class File {
 public:
  explicit File(int fd) : fd_(fd) {}
  // Two copies would close the same descriptor twice.
  File(const File&) = delete;
  File& operator=(const File&) = delete;
  ~File() {
    if (fd_ >= 0) ::close(fd_);
  }
  int fd() const { return fd_; }

 private:
  int fd_;
};

std::string_view WithoutCarriageReturn(std::string_view line) {
  if (line.ends_with('\r')) line.remove_suffix(1);
  return line;
}

}  // namespace

platform::Error ReadLines(std::string_view path,
                          const std::function<void(std::string_view)>& on_line) {
  // open needs a terminating zero, which a string_view does not promise.
  const std::string name(path);
  File file(::open(name.c_str(), O_RDONLY | O_CLOEXEC));
  if (file.fd() < 0) return SystemError("open", path, errno);

  // Unconsumed bytes are buf[start, end). The buffer grows by doubling only while one line
  // does not fit, so memory stays bounded by the line limit whatever the file's size.
  std::string buf(kInitialBuffer, '\0');
  std::size_t start = 0;
  std::size_t end = 0;
  bool at_eof = false;
  for (;;) {
    std::string_view pending(buf.data() + start, end - start);
    if (auto lf = pending.find('\n'); lf != std::string_view::npos) {
      on_line(WithoutCarriageReturn(pending.substr(0, lf)));
      start += lf + 1;
      continue;
    }
    if (at_eof) {
      // The last line may lack a line feed.
      if (!pending.empty()) on_line(WithoutCarriageReturn(pending));
      return {};
    }
    if (start > 0) {
      // Moves the unfinished line to the front, so that its free space counts before the buffer
      // grows.
      std::copy(buf.begin() + start, buf.begin() + end, buf.begin());
      end -= start;
      start = 0;
    }
    // Ensures room for the read: asking for 0 bytes would return 0 and look like the end of the
    // file.
    if (end == buf.size()) {
      if (buf.size() >= kMaxBuffer) return platform::Error("read " + name + ": line too long");
      buf.resize(std::min(buf.size() * 2, kMaxBuffer));
    }
    ssize_t n = ::read(file.fd(), buf.data() + end, buf.size() - end);
    if (n < 0) {
      if (errno == EINTR) continue;
      return SystemError("read", path, errno);
    }
    // The next round delivers what is left.
    if (n == 0) at_eof = true;
    end += static_cast<std::size_t>(n);
  }
}

}  // namespace blog::env
