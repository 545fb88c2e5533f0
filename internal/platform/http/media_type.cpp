/*
 * Finds a media type either from a file name's extension or from the first bytes of the content;
 * the two ways do not call each other. The extension is looked up in a table, and an unknown one
 * yields an empty view. Sniffing tries HTML openers, then fixed byte patterns, then the formats
 * that need checks of their own, and takes the first that fits. What is left is told apart as text
 * or binary by its control bytes. The tables are constant, so threads can share them without a
 * lock.
 */
#include "internal/platform/http/media_type.hpp"

#include <array>
#include <cstdint>
#include <utility>

#include "internal/platform/http/headers.hpp"

namespace platform::http {

namespace {

// Extensions carry their dot, as the lookup keeps it. The array size has to follow the number of
// rows.
constexpr std::array<std::pair<std::string_view, std::string_view>, 34> kByExtension = {{
    {".html", "text/html; charset=utf-8"},
    {".htm", "text/html; charset=utf-8"},
    {".css", "text/css; charset=utf-8"},
    {".js", "text/javascript; charset=utf-8"},
    {".mjs", "text/javascript; charset=utf-8"},
    {".json", "application/json"},
    {".map", "application/json"},
    {".xml", "text/xml; charset=utf-8"},
    {".txt", "text/plain; charset=utf-8"},
    {".csv", "text/csv; charset=utf-8"},
    {".md", "text/markdown; charset=utf-8"},
    {".svg", "image/svg+xml"},
    {".png", "image/png"},
    {".jpg", "image/jpeg"},
    {".jpeg", "image/jpeg"},
    {".gif", "image/gif"},
    {".webp", "image/webp"},
    {".avif", "image/avif"},
    {".ico", "image/x-icon"},
    {".bmp", "image/bmp"},
    {".woff", "font/woff"},
    {".woff2", "font/woff2"},
    {".ttf", "font/ttf"},
    {".otf", "font/otf"},
    {".eot", "application/vnd.ms-fontobject"},
    {".pdf", "application/pdf"},
    {".zip", "application/zip"},
    {".gz", "application/gzip"},
    {".wasm", "application/wasm"},
    {".mp4", "video/mp4"},
    {".webm", "video/webm"},
    {".mp3", "audio/mpeg"},
    {".ogg", "audio/ogg"},
    {".wav", "audio/wav"},
}};

// Bytes beyond this length have no say in the sniffed type, however many the caller passes.
constexpr std::size_t kSniffLength = 1445;

// One byte pattern with its mask, as the sniffing tables write them.
struct Pattern {
  // Where the mask is zero, the byte here must be zero too, or the pattern could not match at all.
  std::string_view bytes;
  std::string_view mask;  // empty: every byte must equal
  std::string_view type;
  bool skipWhitespace = false;
};

bool IsWhitespace(unsigned char c) {
  return c == 0x09 || c == 0x0A || c == 0x0C || c == 0x0D || c == 0x20;
}

// A mask, when given, must be as long as the bytes, since both are read at the same index.
bool Matches(std::string_view head, const Pattern& p) {
  std::size_t at = 0;
  if (p.skipWhitespace) {
    while (at < head.size() && IsWhitespace(static_cast<unsigned char>(head[at]))) ++at;
  }
  // `at` is at most the head's size, so the subtraction cannot wrap; a head too short for the
  // pattern is no match.
  if (head.size() - at < p.bytes.size()) return false;
  for (std::size_t i = 0; i < p.bytes.size(); ++i) {
    auto b = static_cast<unsigned char>(head[at + i]);
    // In the RIFF patterns the four bytes after "RIFF" are masked to zero and equal the zeros of
    // the pattern, so they may hold anything.
    if (!p.mask.empty()) b &= static_cast<unsigned char>(p.mask[i]);
    if (b != static_cast<unsigned char>(p.bytes[i])) return false;
  }
  return true;
}

using namespace std::string_view_literals;

// Markup openers that must be followed by a blank or ">" to count.
constexpr std::array<std::string_view, 17> kHtmlOpeners = {"<!DOCTYPE HTML",
                                                           "<HTML",
                                                           "<HEAD",
                                                           "<SCRIPT",
                                                           "<IFRAME",
                                                           "<H1",
                                                           "<DIV",
                                                           "<FONT",
                                                           "<TABLE",
                                                           "<A",
                                                           "<STYLE",
                                                           "<TITLE",
                                                           "<B",
                                                           "<BODY",
                                                           "<BR",
                                                           "<P",
                                                           "<!--"};

bool IsHtml(std::string_view head) {
  std::size_t at = 0;
  while (at < head.size() && IsWhitespace(static_cast<unsigned char>(head[at]))) ++at;
  std::string_view rest = head.substr(at);
  for (std::string_view opener : kHtmlOpeners) {
    // One byte more than the opener is needed, because the byte after it decides.
    if (rest.size() <= opener.size()) continue;
    if (!EqualsIgnoreCase(rest.substr(0, opener.size()), opener)) continue;
    char end = rest[opener.size()];
    // For "<BODY>" the opener "<B" is followed by "O" and does not count; the loop goes on until
    // "<BODY" is followed by ">".
    if (end == ' ' || end == '>') return true;
  }
  return false;
}

// The sv suffix keeps the length of literals with zero bytes, which would otherwise end at the
// first one. The literals split before "AIFF" and "AVI " stop the hex escape there, since "A" is
// itself a hex digit and would be read as part of it.
const Pattern kPatterns[] = {
    {"<?xml"sv, ""sv, "text/xml; charset=utf-8"sv, true},
    {"%PDF-"sv, ""sv, "application/pdf"sv},
    {"%!PS-Adobe-"sv, ""sv, "application/postscript"sv},
    {"\xFE\xFF"sv, ""sv, "text/plain; charset=utf-16be"sv},
    {"\xFF\xFE"sv, ""sv, "text/plain; charset=utf-16le"sv},
    {"\xEF\xBB\xBF"sv, ""sv, "text/plain; charset=utf-8"sv},
    {"\x00\x00\x01\x00"sv, ""sv, "image/x-icon"sv},
    {"\x00\x00\x02\x00"sv, ""sv, "image/x-icon"sv},
    {"BM"sv, ""sv, "image/bmp"sv},
    {"GIF87a"sv, ""sv, "image/gif"sv},
    {"GIF89a"sv, ""sv, "image/gif"sv},
    {"RIFF\x00\x00\x00\x00WEBPVP"sv, "\xFF\xFF\xFF\xFF\x00\x00\x00\x00\xFF\xFF\xFF\xFF\xFF\xFF"sv,
     "image/webp"sv},
    {"\x89PNG\r\n\x1A\n"sv, ""sv, "image/png"sv},
    {"\xFF\xD8\xFF"sv, ""sv, "image/jpeg"sv},
    {"FORM\x00\x00\x00\x00"
     "AIFF"sv,
     "\xFF\xFF\xFF\xFF\x00\x00\x00\x00\xFF\xFF\xFF\xFF"sv, "audio/aiff"sv},
    {"ID3"sv, ""sv, "audio/mpeg"sv},
    {"OggS\x00"sv, ""sv, "application/ogg"sv},
    {"MThd\x00\x00\x00\x06"sv, ""sv, "audio/midi"sv},
    {"RIFF\x00\x00\x00\x00"
     "AVI "sv,
     "\xFF\xFF\xFF\xFF\x00\x00\x00\x00\xFF\xFF\xFF\xFF"sv, "video/avi"sv},
    {"RIFF\x00\x00\x00\x00WAVE"sv, "\xFF\xFF\xFF\xFF\x00\x00\x00\x00\xFF\xFF\xFF\xFF"sv,
     "audio/wave"sv},
    {"\x00\x01\x00\x00"sv, ""sv, "font/ttf"sv},
    {"OTTO"sv, ""sv, "font/otf"sv},
    {"ttcf"sv, ""sv, "font/collection"sv},
    {"wOFF"sv, ""sv, "font/woff"sv},
    {"wOF2"sv, ""sv, "font/woff2"sv},
    {"\x1F\x8B\x08"sv, ""sv, "application/x-gzip"sv},
    {"PK\x03\x04"sv, ""sv, "application/zip"sv},
    {"Rar!\x1A\x07\x00"sv, ""sv, "application/x-rar-compressed"sv},
};

// The caller makes sure that four bytes follow `at`. Each goes through unsigned char, so that a
// byte from 0x80 up is not sign-extended over the others.
std::uint32_t BigEndian32(std::string_view s, std::size_t at) {
  return (static_cast<std::uint32_t>(static_cast<unsigned char>(s[at])) << 24) |
         (static_cast<std::uint32_t>(static_cast<unsigned char>(s[at + 1])) << 16) |
         (static_cast<std::uint32_t>(static_cast<unsigned char>(s[at + 2])) << 8) |
         static_cast<std::uint32_t>(static_cast<unsigned char>(s[at + 3]));
}

// An ISO base media file whose brands include "mp4".
bool IsMp4(std::string_view head) {
  // Twelve bytes hold the box size, "ftyp" and the major brand.
  if (head.size() < 12) return false;
  std::uint32_t boxSize = BigEndian32(head, 0);
  // The whole box must lie in the head, which also keeps the brand loop within bounds.
  if (boxSize > head.size() || boxSize % 4 != 0 || boxSize < 12) return false;
  if (head.substr(4, 4) != "ftyp") return false;
  if (head.substr(8, 3) == "mp4") return true;
  // Bytes 12 to 15 hold a version, not a brand; compatible brands of four bytes each follow from
  // 16. A box of 24 bytes has two of them, at 16 and 20.
  for (std::size_t at = 16; at + 3 <= boxSize; at += 4) {
    if (head.substr(at, 3) == "mp4") return true;
  }
  return false;
}

// A Matroska stream whose DocType element says "webm".
bool IsWebm(std::string_view head) {
  if (head.size() < 4 || head.substr(0, 4) != "\x1A\x45\xDF\xA3"sv) return false;
  std::string_view window = head.substr(0, 38);
  // The bound leaves room for the two id bytes and the first size byte read after them.
  for (std::size_t at = 4; at + 2 < window.size(); ++at) {
    if (window.substr(at, 2) != "\x42\x82"sv) continue;
    // The element's size is a variable-length integer of one to eight bytes.
    auto first = static_cast<unsigned char>(window[at + 2]);
    // The number of leading zero bits gives the width: 0x84 has its top bit set and is one byte
    // wide, 0x40 starts a two-byte size. A zero byte ends at 9 and is refused below.
    std::size_t width = 1;
    while (width <= 8 && !(first & (0x80 >> (width - 1)))) ++width;
    std::size_t data = at + 2 + width;
    // The first element with this id decides. Its text may reach past the window, so it is checked
    // against the whole head.
    return width <= 8 && data + 4 <= head.size() && head.substr(data, 4) == "webm";
  }
  return false;
}

// Looks for "LP" at offset 34, which takes at least 36 bytes.
bool IsEot(std::string_view head) {
  return head.size() >= 36 && head[34] == 'L' && head[35] == 'P';
}

bool HasBinaryByte(std::string_view head) {
  for (char ch : head) {
    auto c = static_cast<unsigned char>(ch);
    // Tab, line feed, form feed, carriage return and escape (0x1B) still count as text, and so do
    // bytes from 0x80 up, which UTF-8 text contains.
    if (c <= 0x08 || c == 0x0B || (c >= 0x0E && c <= 0x1A) || (c >= 0x1C && c <= 0x1F)) {
      return true;
    }
  }
  return false;
}

}  // namespace

std::string_view MediaTypeByExtension(std::string_view fileName) {
  std::size_t slash = fileName.rfind('/');
  // Only the last path segment counts, so the dot in "/v1.2/readme" is not taken for an extension.
  std::string_view base = slash == std::string_view::npos ? fileName : fileName.substr(slash + 1);
  std::size_t dot = base.rfind('.');
  if (dot == std::string_view::npos) return {};
  // Starts at the last dot: "a.tar.gz" is looked up as ".gz".
  std::string_view ext = base.substr(dot);
  for (const auto& [known, type] : kByExtension) {
    if (EqualsIgnoreCase(known, ext)) return type;
  }
  return {};
}

std::string SniffMediaType(std::string_view head) {
  head = head.substr(0, kSniffLength);
  if (IsHtml(head)) return "text/html; charset=utf-8";
  for (const Pattern& p : kPatterns) {
    if (Matches(head, p)) return std::string(p.type);
  }
  // These come before the control byte test, which would call such files plain binary data.
  if (IsMp4(head)) return "video/mp4";
  if (IsWebm(head)) return "video/webm";
  if (IsEot(head)) return "application/vnd.ms-fontobject";
  // An empty head has no binary byte and comes out as plain text.
  return HasBinaryByte(head) ? "application/octet-stream" : "text/plain; charset=utf-8";
}

}  // namespace platform::http
