/*
 * Builds the paths and absolute addresses of public pages by joining strings. Slugs go through a
 * byte-wise percent-encoder and get a fixed prefix, while image addresses are sorted by how they
 * begin and joined without encoding.
 */
#include "internal/services/handler/addresses.hpp"

namespace blog::handler {

namespace {

constexpr char kHex[] = "0123456789ABCDEF";

// RFC 3986 pchar, with "%" kept so that an escape written in the slug stays one.
bool KeptInSegment(unsigned char c) {
  return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') ||
         std::string_view("-._~!$&'()*+,;=:@%").find(static_cast<char>(c)) !=
             std::string_view::npos;
}

std::string Segment(std::string_view slug) {
  std::string out;
  out.reserve(slug.size());
  for (char ch : slug) {
    const auto c = static_cast<unsigned char>(ch);
    if (KeptInSegment(c)) {
      out += ch;
    } else {
      out += '%';
      // The high four bits come first, then the low four: byte 0xD1 becomes %D1 and a space
      // becomes %20.
      out += kHex[c >> 4];
      out += kHex[c & 15];
    }
  }
  return out;
}

bool HasScheme(std::string_view url) {
  return url.starts_with("http://") || url.starts_with("https://");
}

}  // namespace

std::string ArticlePath(std::string_view slug) { return "/article/" + Segment(slug); }
std::string TagPath(std::string_view slug) { return "/tag/" + Segment(slug); }

std::string Absolute(std::string_view siteURL, std::string_view path) {
  if (siteURL.empty()) return {};
  return std::string(siteURL) + std::string(path);
}

std::string AbsoluteImage(std::string_view siteURL, std::string_view image) {
  if (image.empty()) return {};
  if (HasScheme(image)) return std::string(image);
  if (siteURL.empty()) return {};
  if (image.starts_with("//")) {
    return std::string(siteURL.substr(0, siteURL.find("//"))) + std::string(image);
  }
  if (image.starts_with('/')) return Absolute(siteURL, image);
  return Absolute(siteURL, "/article/" + std::string(image));
}

}  // namespace blog::handler
