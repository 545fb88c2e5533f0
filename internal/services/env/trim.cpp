#include "internal/services/env/trim.hpp"

#include <array>

namespace blog::env {
namespace {

// Every code point with the Unicode White_Space property, UTF-8 encoded. A valid encoding is
// unique, so comparing bytes at either end finds exactly these characters.
constexpr std::array<std::string_view, 25> kSpaces = {
    "\t",           "\n",           "\v",           "\f",           "\r",           " ",
    "\xC2\x85",     "\xC2\xA0",     "\xE1\x9A\x80", "\xE2\x80\x80", "\xE2\x80\x81", "\xE2\x80\x82",
    "\xE2\x80\x83", "\xE2\x80\x84", "\xE2\x80\x85", "\xE2\x80\x86", "\xE2\x80\x87", "\xE2\x80\x88",
    "\xE2\x80\x89", "\xE2\x80\x8A", "\xE2\x80\xA8", "\xE2\x80\xA9", "\xE2\x80\xAF", "\xE2\x81\x9F",
    "\xE3\x80\x80",
};

std::size_t LeadingSpace(std::string_view text) {
  for (std::string_view space : kSpaces) {
    if (text.starts_with(space)) return space.size();
  }
  return 0;
}

std::size_t TrailingSpace(std::string_view text) {
  for (std::string_view space : kSpaces) {
    if (text.ends_with(space)) return space.size();
  }
  return 0;
}

}  // namespace

std::string_view TrimSpace(std::string_view text) {
  for (std::size_t n = LeadingSpace(text); n > 0; n = LeadingSpace(text)) text.remove_prefix(n);
  for (std::size_t n = TrailingSpace(text); n > 0; n = TrailingSpace(text)) text.remove_suffix(n);
  return text;
}

}  // namespace blog::env
