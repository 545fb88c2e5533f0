#pragma once

#include <string>
#include <string_view>

namespace blog::importer {

// A slug of another blog as this one keeps it. Percent escapes are decoded first; a slug
// whose characters an address carries as they are (a-z, 0-9, "-", "_", ".", "~"), of 1 to 255
// characters, stays as it is. Any other is spelled in Latin letters as media names are,
// lower-cased, with every run of other characters one "-", at most 255 characters; `fallback`
// when nothing is left.
struct Slug {
  std::string slug;
  bool transliterated = false;
};
Slug ImportedSlug(std::string_view raw, std::string_view fallback);

}  // namespace blog::importer
