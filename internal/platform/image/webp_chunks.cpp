/*
 * Walks a RIFF container chunk by chunk, copying it without its EXIF, XMP and ICC chunks, then
 * rewrites the length in its header. Input without the RIFF and WEBP marks, or with a chunk that
 * runs past the end, is given back whole, so filtering is dropped altogether rather than left half
 * done.
 */
#include "internal/platform/image/webp_chunks.hpp"

#include <cstdint>

namespace platform::image::detail {

namespace {

constexpr std::size_t kRiffHeader = 12;
constexpr std::size_t kChunkHeader = 8;
// The extended header's flags of the chunks dropped here.
constexpr unsigned char kIccFlag = 0x20;
constexpr unsigned char kExifFlag = 0x08;
constexpr unsigned char kXmpFlag = 0x04;

std::uint32_t LittleEndian32(std::string_view b, std::size_t i) {
  return static_cast<std::uint32_t>(static_cast<unsigned char>(b[i])) |
         static_cast<std::uint32_t>(static_cast<unsigned char>(b[i + 1])) << 8 |
         static_cast<std::uint32_t>(static_cast<unsigned char>(b[i + 2])) << 16 |
         static_cast<std::uint32_t>(static_cast<unsigned char>(b[i + 3])) << 24;
}

void PutLittleEndian32(std::string& b, std::size_t i, std::uint32_t v) {
  for (int k = 0; k < 4; ++k) b[i + k] = static_cast<char>(v >> (8 * k));
}

}  // namespace

std::string WithoutMetadataChunks(std::string_view webp) {
  if (webp.size() < kRiffHeader || !webp.starts_with("RIFF") || webp.substr(8, 4) != "WEBP")
    return std::string(webp);
  std::string out(webp.substr(0, kRiffHeader));
  for (std::size_t at = kRiffHeader; at + kChunkHeader <= webp.size();) {
    const std::string_view type = webp.substr(at, 4);
    const std::size_t size = LittleEndian32(webp, at + 4);
    // An odd-sized chunk is followed by a pad byte that its size field leaves out. Size 5 takes 8
    // + 5 + 1 = 14 bytes; without the pad the next header would be read one byte early.
    const std::size_t whole = kChunkHeader + size + (size & 1);
    if (at + whole > webp.size()) return std::string(webp);
    if (type != "EXIF" && type != "XMP " && type != "ICCP") {
      std::string chunk(webp.substr(at, whole));
      if (type == "VP8X" && size >= 1) {
        chunk[kChunkHeader] = static_cast<char>(static_cast<unsigned char>(chunk[kChunkHeader]) &
                                                ~(kIccFlag | kExifFlag | kXmpFlag));
      }
      out += chunk;
    }
    at += whole;
  }
  // The RIFF length leaves out its own first 8 bytes: the 12-byte header and one 14-byte chunk
  // give 26 - 8 = 18.
  PutLittleEndian32(out, 4, static_cast<std::uint32_t>(out.size() - 8));
  return out;
}

}  // namespace platform::image::detail
