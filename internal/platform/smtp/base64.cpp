/*
 * Encodes and decodes Base64 through OpenSSL's block functions, with sizes, alphabet and fill
 * handled around them.
 */
#include "internal/platform/smtp/base64.hpp"

#include <openssl/evp.h>

#include <algorithm>

namespace platform::smtp {
namespace {

bool InAlphabet(char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '+' ||
         c == '/';
}

}  // namespace

std::string Base64Encode(std::string_view bytes) {
  // Three bytes make four characters, a part group counts as whole, and EVP_EncodeBlock adds a
  // NUL: 5 bytes need 4 * 2 + 1 = 9, and the resize cuts back to 8.
  std::string out(4 * ((bytes.size() + 2) / 3) + 1, '\0');
  int n = EVP_EncodeBlock(reinterpret_cast<unsigned char*>(out.data()),
                          reinterpret_cast<const unsigned char*>(bytes.data()),
                          static_cast<int>(bytes.size()));
  out.resize(static_cast<std::size_t>(n));
  return out;
}

Result<std::string> Base64Decode(std::string_view text) {
  const Error invalid("smtp: server challenge is not valid Base64");
  if (text.size() % 4 != 0) return Fail(invalid);
  // "TQ==" has a fill of 2, so of the 3 bytes its group decodes to, 1 is kept.
  std::size_t fill = 0;
  while (fill < 2 && fill < text.size() && text[text.size() - 1 - fill] == '=') ++fill;
  // EVP_DecodeBlock skips blanks at the ends of its input, so the characters before the fill are
  // checked here first.
  if (!std::all_of(text.begin(), text.end() - static_cast<std::ptrdiff_t>(fill), InAlphabet)) {
    return Fail(invalid);
  }
  std::string out(text.size() / 4 * 3, '\0');
  int n = EVP_DecodeBlock(reinterpret_cast<unsigned char*>(out.data()),
                          reinterpret_cast<const unsigned char*>(text.data()),
                          static_cast<int>(text.size()));
  if (n < 0) return Fail(invalid);
  // EVP_DecodeBlock counts the fill as data; what it stands for is not part of the bytes.
  out.resize(static_cast<std::size_t>(n) - fill);
  return out;
}

}  // namespace platform::smtp
