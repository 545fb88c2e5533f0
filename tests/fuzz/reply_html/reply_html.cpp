// The HTML of a reply from another server, sanitised before the blog keeps it: whatever comes
// in, no element but the allowed ones comes out.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "internal/platform/text/ascii.hpp"
#include "internal/services/fediverse/sanitize.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string out =
      blog::fediverse::SanitizeReply(std::string_view(reinterpret_cast<const char*>(data), size));
  const std::string lower = platform::text::LowerAscii(out);
  // A "<" of text comes out as "&lt;", so these can only be markup.
  for (const char* forbidden : {"<script", "<img", "<iframe", "<svg", "<style"}) {
    if (lower.find(forbidden) != std::string::npos) std::abort();
  }
  for (std::size_t at = lower.find("href=\""); at != std::string::npos;
       at = lower.find("href=\"", at + 1)) {
    if (lower.compare(at + 6, 7, "http://") != 0 && lower.compare(at + 6, 8, "https://") != 0) {
      std::abort();
    }
  }
  return 0;
}
