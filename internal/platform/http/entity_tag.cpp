/*
 * Builds entity tags from a fingerprint of the bytes, derives one for each coding, and matches
 * them against If-None-Match.
 */
#include "internal/platform/http/entity_tag.hpp"

#include "internal/platform/digest/fingerprint.hpp"
#include "internal/platform/http/field_list.hpp"

namespace platform::http {

namespace {

std::string_view Opaque(std::string_view tag) {
  if (tag.starts_with("W/")) tag.remove_prefix(2);
  return tag;
}

}  // namespace

std::string EntityTagOf(std::string_view bytes) {
  return "\"" + digest::Fingerprint128Hex(bytes) + "\"";
}

std::string EncodedEntityTag(std::string_view tag, compress::Encoding encoding) {
  // A tag without a closing quote is returned unchanged, as there is no place inside quotes for
  // the suffix.
  if (encoding == compress::Encoding::kIdentity || !tag.ends_with('"')) return std::string(tag);
  tag.remove_suffix(1);
  return std::string(tag) + "-" + std::string(compress::Name(encoding)) + "\"";
}

bool IfNoneMatchNames(const Headers& request, std::string_view tag) {
  if (!request.Has("If-None-Match")) return false;
  const std::string list = CombinedField(request, "If-None-Match");
  bool named = false;
  // The elements are views into `list`, which therefore has to be a named string that lives
  // through the walk.
  ForEachElement(list, [&](std::string_view element) {
    if (element == "*" || Opaque(element) == Opaque(tag)) named = true;
  });
  return named;
}

}  // namespace platform::http
