#include "internal/platform/image/runtime.hpp"

#include <vips/vips.h>

#include <cstdlib>
#include <mutex>

namespace platform::image {

namespace {

// The library's warnings (a colour profile it ignores, a tile it could not read) say nothing the
// caller does not learn from the result; the process log is not the place for them.
void DropWarning(const gchar*, GLogLevelFlags, const gchar*, gpointer) {}

}  // namespace

void StartLibrary() {
  static std::once_flag started;
  std::call_once(started, [] {
    if (VIPS_INIT("blog") != 0) std::abort();
    // Each picture is worked on by the one thread that asked for it, so that the callers bound
    // the threads and the memory: a pipeline of its own threads per picture would multiply both.
    vips_concurrency_set(1);
    // Operations and files are never kept for reuse: every picture is seen once.
    vips_cache_set_max(0);
    vips_cache_set_max_mem(0);
    vips_cache_set_max_files(0);
    // The loaders that parse formats outside the four this library reads are not reachable.
    vips_block_untrusted_set(TRUE);
    vips_leak_set(FALSE);
    g_log_set_handler("VIPS", G_LOG_LEVEL_WARNING, DropWarning, nullptr);
  });
}

}  // namespace platform::image
