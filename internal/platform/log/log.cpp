/*
 * Writes timestamped lines straight to standard error with no stream buffer between. Print builds
 * the whole line before handing it to WriteAll.
 */
#include "internal/platform/log/log.hpp"

#include <unistd.h>
#include <cerrno>
#include <cstdlib>
#include <ctime>
#include <string>

namespace platform::log {
namespace {

std::string Timestamp() {
  std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  char text[32];
  std::size_t n = std::strftime(text, sizeof text, "%Y/%m/%d %H:%M:%S", &local);
  return std::string(text, n);
}

void WriteAll(int fd, std::string_view data) {
  while (!data.empty()) {
    ssize_t n = ::write(fd, data.data(), data.size());
    // A signal that came before any byte was written means trying again; any other failure drops
    // the rest silently.
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return;
    data.remove_prefix(static_cast<std::size_t>(n));
  }
}

}  // namespace

void Print(std::string_view text) {
  std::string line = Timestamp();
  line += ' ';
  line += text;
  line += '\n';
  WriteAll(STDERR_FILENO, line);
}

void Fatal(std::string_view text) {
  Print(text);
  std::_Exit(1);
}

}  // namespace platform::log
