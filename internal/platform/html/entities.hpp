#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace platform::html {

// A character reference at the start of the text ("&amp;", "&#1105;", "&#x451;"): what it
// stands for, as a browser reads it, and how many bytes it takes. Length 0 when the text does
// not start with a reference this decoder knows; the "&" then stands for itself.
struct DecodedReference {
  std::string text;
  std::size_t length = 0;
};
DecodedReference DecodeReference(std::string_view text);

}  // namespace platform::html
