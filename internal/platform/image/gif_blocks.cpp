/*
 * Copies a GIF block by block and leaves out comments and the application blocks that hold no loop
 * count. The header and global colour table are copied first, then the helpers find where each
 * block ends. Reads past the end give 0 and block ends are clamped to the file's size, so the walk
 * cannot overrun.
 */
#include "internal/platform/image/gif_blocks.hpp"

#include <cstddef>

namespace platform::image::detail {

namespace {

constexpr unsigned char kExtension = 0x21;
constexpr unsigned char kImage = 0x2C;
constexpr unsigned char kTrailer = 0x3B;
constexpr unsigned char kComment = 0xFE;
constexpr unsigned char kApplication = 0xFF;

unsigned char At(std::string_view b, std::size_t i) {
  return i < b.size() ? static_cast<unsigned char>(b[i]) : 0;
}

// The low three bits give the colour count: 0x87 means 3 << 8 = 768 bytes for 256 colours.
std::size_t ColorTableSize(unsigned char flags) {
  return (flags & 0x80) ? 3u << ((flags & 0x07) + 1) : 0;
}

// The position after a chain of data sub-blocks and its zero-length end.
std::size_t AfterSubBlocks(std::string_view b, std::size_t at) {
  while (at < b.size() && At(b, at) != 0) at += 1 + At(b, at);
  return std::min(at + 1, b.size());
}

bool KeepsLoopCount(std::string_view b, std::size_t at) {
  const std::string_view id = b.substr(std::min(at + 3, b.size()), 11);
  return At(b, at + 2) == 11 && (id == "NETSCAPE2.0" || id == "ANIMEXTS1.0");
}

}  // namespace

std::string WithoutMetadataBlocks(std::string_view gif) {
  std::size_t at = 13 + ColorTableSize(At(gif, 10));
  std::string out(gif.substr(0, at));
  while (at < gif.size()) {
    const unsigned char introducer = At(gif, at);
    if (introducer == kTrailer) break;
    // An unknown introducer keeps this value, so the rest is copied as it stands and the walk
    // ends.
    std::size_t next = gif.size();
    bool keep = true;
    if (introducer == kExtension) {
      const unsigned char label = At(gif, at + 1);
      next = AfterSubBlocks(gif, at + 2);
      keep = label != kComment && (label != kApplication || KeepsLoopCount(gif, at));
    } else if (introducer == kImage) {
      // The image descriptor takes 10 bytes with its flags last; one code-size byte stands between
      // the local colour table and the sub-blocks.
      const std::size_t data = at + 10 + ColorTableSize(At(gif, at + 9));
      next = AfterSubBlocks(gif, data + 1);
    }
    if (keep) out += gif.substr(at, next - at);
    at = next;
  }
  out += static_cast<char>(kTrailer);
  return out;
}

}  // namespace platform::image::detail
