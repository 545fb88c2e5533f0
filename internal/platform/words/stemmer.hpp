#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "internal/platform/error/error.hpp"

struct sb_stemmer;

namespace platform::words {

// One Snowball stemmer over UTF-8 text. A stemmer keeps state between calls: use each one
// from one thread at a time.
class Stemmer {
 public:
  // The stemmer of an algorithm as the Snowball library names it ("russian", "english").
  static Result<Stemmer> Open(std::string_view algorithm);

  // The stem of a lower-case word. Should the library fail (it is out of memory), the word
  // itself.
  std::string Stem(std::string_view word);

 private:
  struct Free {
    void operator()(sb_stemmer* s) const;
  };
  explicit Stemmer(sb_stemmer* s) : stemmer_(s) {}

  std::unique_ptr<sb_stemmer, Free> stemmer_;
};

}  // namespace platform::words
