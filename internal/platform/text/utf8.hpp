#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace platform::text {

// The code point that starts s and its length in bytes. A byte that does not begin a valid
// UTF-8 sequence (overlong forms and surrogates included) is reported as itself, one byte long.
struct CodePoint {
  char32_t value;
  std::size_t size;
  bool valid;
};
CodePoint DecodeFirst(std::string_view s);

// Characters as users count them: each valid sequence is one, each stray byte is one too.
std::size_t CountCharacters(std::string_view s);

std::string EncodeUtf8(char32_t c);

}  // namespace platform::text
