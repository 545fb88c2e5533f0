// A WordPress export as it reaches the import: the file cut into its items by the element
// stream (which must refuse declarations and cut files, never crash or return markup it
// skipped), and every item's text through the content conversion, whose output must keep no
// placeholder of the blocks it set aside.
#include <sys/mman.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "internal/platform/xmlstream/element_stream.hpp"
#include "internal/services/importer/wordpress_content.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  const int fd = ::memfd_create("wxr", MFD_CLOEXEC);
  if (fd < 0) return 0;
  if (::write(fd, data, size) != static_cast<ssize_t>(size)) {
    ::close(fd);
    return 0;
  }
  auto stream = platform::xmlstream::ElementStream::Open(
      "/proc/self/fd/" + std::to_string(fd), "item", "rss", {.element = 1 << 16, .head = 1 << 16});
  for (int i = 0; stream && i < 10000; ++i) {
    auto item = stream->Next();
    if (!item || !*item) break;
    if (!(*item)->starts_with("<item") || !(*item)->ends_with(">")) std::abort();
  }
  ::close(fd);
  const auto converted = blog::importer::ConvertWordPressContent(text);
  if (converted.html.find('\x01') != std::string::npos) std::abort();
  return 0;
}
