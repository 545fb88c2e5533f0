#include "internal/platform/http/entity_tag.hpp"

#include <openssl/sha.h>

#include <array>

#include "internal/platform/http/field_list.hpp"

namespace platform::http {

namespace {

// Sixteen bytes of the digest, as 32 hex digits.
constexpr std::size_t kTagBytes = 16;

std::string_view Opaque(std::string_view tag) {
  if (tag.starts_with("W/")) tag.remove_prefix(2);
  return tag;
}

}  // namespace

std::string EntityTagOf(std::string_view bytes) {
  std::array<unsigned char, SHA256_DIGEST_LENGTH> digest{};
  SHA256(reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size(), digest.data());
  static constexpr char kHex[] = "0123456789abcdef";
  std::string tag = "\"";
  for (std::size_t i = 0; i < kTagBytes; ++i) {
    tag += kHex[digest[i] >> 4];
    tag += kHex[digest[i] & 0xF];
  }
  tag += '"';
  return tag;
}

std::string EncodedEntityTag(std::string_view tag, compress::Encoding encoding) {
  if (encoding == compress::Encoding::kIdentity || !tag.ends_with('"')) return std::string(tag);
  tag.remove_suffix(1);
  return std::string(tag) + "-" + std::string(compress::Name(encoding)) + "\"";
}

bool IfNoneMatchNames(const Headers& request, std::string_view tag) {
  if (!request.Has("If-None-Match")) return false;
  const std::string list = CombinedField(request, "If-None-Match");
  bool named = false;
  ForEachElement(list, [&](std::string_view element) {
    if (element == "*" || Opaque(element) == Opaque(tag)) named = true;
  });
  return named;
}

}  // namespace platform::http
