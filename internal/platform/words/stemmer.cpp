/*
 * Wraps the Snowball C library, with the stemmer handle owned by a unique_ptr that deletes it.
 */
#include "internal/platform/words/stemmer.hpp"

#include <libstemmer.h>

#include <climits>

namespace platform::words {

void Stemmer::Free::operator()(sb_stemmer* s) const { sb_stemmer_delete(s); }

Result<Stemmer> Stemmer::Open(std::string_view algorithm) {
  // The library needs a zero-terminated name, which a string_view does not promise.
  const std::string name(algorithm);
  sb_stemmer* s = sb_stemmer_new(name.c_str(), "UTF_8");
  if (!s) return Fail(Error("no stemmer for " + name));
  return Stemmer(s);
}

std::string Stemmer::Stem(std::string_view word) {
  // The library takes the length as an int.
  if (word.size() > INT_MAX) return std::string(word);
  const sb_symbol* stem =
      sb_stemmer_stem(stemmer_.get(), reinterpret_cast<const sb_symbol*>(word.data()),
                      static_cast<int>(word.size()));
  if (!stem) return std::string(word);
  // The stem lies in the stemmer's own buffer, which the next call may overwrite, so it is copied
  // out.
  return std::string(reinterpret_cast<const char*>(stem),
                     static_cast<std::size_t>(sb_stemmer_length(stemmer_.get())));
}

}  // namespace platform::words
