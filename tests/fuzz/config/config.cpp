// A configuration file, read through the command line's -config option as at start-up. The
// file is an in-memory file reached by its /proc path, rewritten for every input.
#include <sys/mman.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "internal/services/env/env.hpp"

namespace {

int MemoryFile() {
  static const int fd = [] {
    int f = memfd_create("fuzz-config", 0);
    if (f < 0) std::abort();
    return f;
  }();
  return fd;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const int fd = MemoryFile();
  if (ftruncate(fd, 0) != 0 || pwrite(fd, data, size, 0) != static_cast<ssize_t>(size)) {
    std::abort();
  }
  const std::string path = "/proc/self/fd/" + std::to_string(fd);
  const char* argv[] = {"app", "-config", path.c_str()};
  (void)blog::env::Init(3, argv);
  return 0;
}
