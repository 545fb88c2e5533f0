/*
 * Turns another blog's slug into one usable here, keeping it whenever an address can carry it
 * unchanged.
 */
#include "internal/services/importer/slug.hpp"

#include "internal/helpers/translit/translit.hpp"
#include "internal/platform/text/percent.hpp"

namespace blog::importer {

namespace {

constexpr std::size_t kLongest = 255;

bool KeptAsIs(std::string_view slug) {
  if (slug.empty() || slug.size() > kLongest) return false;
  for (char c : slug) {
    const bool kept = (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '_' ||
                      c == '.' || c == '~';
    if (!kept) return false;
  }
  // As path segments these two mean the current and the parent folder.
  return slug != "." && slug != "..";
}

}  // namespace

Slug ImportedSlug(std::string_view raw, std::string_view fallback) {
  const std::string decoded = platform::text::PercentDecode(raw, platform::text::Plus::Kept,
                                                            platform::text::BadEscape::Kept)
                                  .value_or(std::string(raw));
  // A slug over 255 characters fails this test too, so its "." and "_" become "-" below.
  if (KeptAsIs(decoded)) return {.slug = decoded, .transliterated = false};
  std::string slug;
  // If ToLatin gives "Foo  Bar!", the loop yields "foo-bar-" and the trim below leaves "foo-bar".
  for (char c : translit::ToLatin(decoded)) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    if ((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9')) {
      slug += c;
    } else if (!slug.empty() && slug.back() != '-') {
      slug += '-';
    }
  }
  // Cut before trimming, as the cut may leave a "-" at the end; slug is pure ASCII here, so no
  // character is split.
  if (slug.size() > kLongest) slug.resize(kLongest);
  while (!slug.empty() && slug.back() == '-') slug.pop_back();
  if (slug.empty()) slug = fallback;
  return {.slug = std::move(slug), .transliterated = true};
}

}  // namespace blog::importer
