/*
 * Recognises PNG, JPEG, GIF and WebP from their bytes and reads the picture's size. SniffImage
 * tries one parser per format; each checks the signature, tests the format's own structure against
 * the end of the data, and gives none at the first mismatch. The byte readers check no bounds, so
 * a parser must compare its offsets with the size before it reads.
 */
#include "internal/platform/media/image.hpp"

namespace platform::media {

namespace {

// The cast keeps a byte such as 0xFF at 255 where char is signed.
std::uint32_t Byte(std::string_view b, std::size_t i) { return static_cast<unsigned char>(b[i]); }
std::uint32_t BigEndian16(std::string_view b, std::size_t i) {
  return Byte(b, i) << 8 | Byte(b, i + 1);
}
std::uint32_t BigEndian32(std::string_view b, std::size_t i) {
  return BigEndian16(b, i) << 16 | BigEndian16(b, i + 2);
}
std::uint32_t LittleEndian16(std::string_view b, std::size_t i) {
  return Byte(b, i) | Byte(b, i + 1) << 8;
}
std::uint32_t LittleEndian24(std::string_view b, std::size_t i) {
  return LittleEndian16(b, i) | Byte(b, i + 2) << 16;
}
std::uint32_t LittleEndian32(std::string_view b, std::size_t i) {
  return LittleEndian24(b, i) | Byte(b, i + 3) << 24;
}

std::optional<ImageInfo> Sized(ImageInfo info) {
  if (info.width == 0 || info.height == 0) return std::nullopt;
  return info;
}

// Signature, IHDR first, then chunk after chunk until IEND, each within the file.
std::optional<ImageInfo> Png(std::string_view b) {
  constexpr std::string_view kSignature = "\x89PNG\r\n\x1a\n";
  // 33 bytes are the 8 of the signature and the whole IHDR chunk: length, type, 13 of data and a
  // checksum.
  if (!b.starts_with(kSignature) || b.size() < 33) return std::nullopt;
  if (BigEndian32(b, 8) != 13 || b.substr(12, 4) != "IHDR") return std::nullopt;
  ImageInfo info{"image/png", "png", BigEndian32(b, 16), BigEndian32(b, 20)};
  for (std::size_t at = 8; at + 12 <= b.size();) {
    const std::uint64_t length = BigEndian32(b, at);
    const std::string_view type = b.substr(at + 4, 4);
    // A chunk has 12 bytes (length, type, checksum) around its data, so the 13-byte IHDR at 8 puts
    // the next chunk at 33.
    if (at + 12 + length > b.size()) return std::nullopt;
    if (type == "IEND") return Sized(info);
    at += 12 + length;
  }
  return std::nullopt;
}

// 0xC4, 0xC8 and 0xCC lie in the range but start no frame: Huffman tables, a reserved code and
// arithmetic coding settings.
bool IsStartOfFrame(std::uint32_t marker) {
  return marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 && marker != 0xCC;
}

// Segments from SOI to the start of scan; the frame header gives the size; the entropy-coded
// data must be followed by EOI.
std::optional<ImageInfo> Jpeg(std::string_view b) {
  if (b.size() < 4 || Byte(b, 0) != 0xFF || Byte(b, 1) != 0xD8 || Byte(b, 2) != 0xFF)
    return std::nullopt;
  std::optional<ImageInfo> info;
  for (std::size_t at = 2; at + 4 <= b.size();) {
    if (Byte(b, at) != 0xFF) return std::nullopt;
    const std::uint32_t marker = Byte(b, at + 1);
    if (marker == 0xFF) {  // fill byte
      ++at;
      continue;
    }
    const std::size_t length = BigEndian16(b, at + 2);
    // The length counts its own two bytes but not the marker's, so a value below 2 is malformed
    // and the next segment starts at at + 2 + length.
    if (length < 2 || at + 2 + length > b.size()) return std::nullopt;
    if (IsStartOfFrame(marker)) {
      // After the length come one byte of precision, then height before width; 7 bytes are the
      // least that hold them.
      if (length < 7) return std::nullopt;
      info = ImageInfo{"image/jpeg", "jpg", BigEndian16(b, at + 7), BigEndian16(b, at + 5)};
    }
    if (marker == 0xDA) {
      if (!info) return std::nullopt;
      std::string_view rest = b.substr(at + 2 + length);
      while (rest.ends_with('\0')) rest.remove_suffix(1);
      if (!rest.ends_with("\xFF\xD9")) return std::nullopt;
      return Sized(*info);
    }
    at += 2 + length;
  }
  return std::nullopt;
}

// Skips a chain of data sub-blocks; the position after the zero-length terminator, or none.
std::optional<std::size_t> SkipSubBlocks(std::string_view b, std::size_t at) {
  while (at < b.size()) {
    const std::size_t size = Byte(b, at);
    if (size == 0) return at + 1;
    at += 1 + size;
  }
  return std::nullopt;
}

// Three bytes for each of 2^(n+1) colours, n being the low three bits: 7 gives 3 << 8 = 768.
std::size_t ColorTableSize(std::uint32_t flags) { return 3u << ((flags & 0x07) + 1); }

// Header and logical screen, then extensions and images until the trailer.
std::optional<ImageInfo> Gif(std::string_view b) {
  if (!(b.starts_with("GIF87a") || b.starts_with("GIF89a")) || b.size() < 13) return std::nullopt;
  ImageInfo info{"image/gif", "gif", LittleEndian16(b, 6), LittleEndian16(b, 8)};
  std::size_t at = 13;
  if (Byte(b, 10) & 0x80) at += ColorTableSize(Byte(b, 10));
  while (at < b.size()) {
    const std::uint32_t introducer = Byte(b, at);
    if (introducer == 0x3B) return Sized(info);
    std::optional<std::size_t> next;
    if (introducer == 0x21 && at + 2 <= b.size()) {
      next = SkipSubBlocks(b, at + 2);
    } else if (introducer == 0x2C && at + 10 <= b.size()) {
      std::size_t data = at + 10;
      if (Byte(b, at + 9) & 0x80) data += ColorTableSize(Byte(b, at + 9));
      next = SkipSubBlocks(b, data + 1);  // after the LZW minimum code size
    }
    // An unknown block, or one cut short, leaves next empty.
    if (!next) return std::nullopt;
    at = *next;
  }
  return std::nullopt;
}

// The RIFF container must hold the whole file; the size comes from the first chunk.
std::optional<ImageInfo> WebP(std::string_view b) {
  if (b.size() < 30 || !b.starts_with("RIFF") || b.substr(8, 4) != "WEBP") return std::nullopt;
  const std::uint64_t riffSize = LittleEndian32(b, 4);
  // The RIFF size leaves out the first 8 bytes, so 22 here matches the 30-byte minimum that covers
  // the fixed offsets read below.
  if (riffSize + 8 > b.size() || riffSize < 22) return std::nullopt;
  const std::string_view chunk = b.substr(12, 4);
  ImageInfo info{"image/webp", "webp", 0, 0};
  if (chunk == "VP8X") {
    // Stored less one: 799 means a width of 800.
    info.width = LittleEndian24(b, 24) + 1;
    info.height = LittleEndian24(b, 27) + 1;
  } else if (chunk == "VP8L") {
    if (Byte(b, 20) != 0x2F) return std::nullopt;
    const std::uint32_t bits = LittleEndian32(b, 21);
    info.width = (bits & 0x3FFF) + 1;
    info.height = ((bits >> 14) & 0x3FFF) + 1;
  } else if (chunk == "VP8 ") {
    if (b.substr(23, 3) != "\x9d\x01\x2a") return std::nullopt;
    // The upper two bits hold a scaling hint, not part of the size.
    info.width = LittleEndian16(b, 26) & 0x3FFF;
    info.height = LittleEndian16(b, 28) & 0x3FFF;
  } else {
    return std::nullopt;
  }
  const std::uint64_t chunkSize = LittleEndian32(b, 16);
  // The first chunk's data starts at 20 and must end inside the container.
  if (20 + chunkSize > riffSize + 8) return std::nullopt;
  return Sized(info);
}

}  // namespace

std::optional<ImageInfo> SniffImage(std::string_view bytes) {
  if (auto png = Png(bytes)) return png;
  if (auto jpeg = Jpeg(bytes)) return jpeg;
  if (auto gif = Gif(bytes)) return gif;
  return WebP(bytes);
}

}  // namespace platform::media
