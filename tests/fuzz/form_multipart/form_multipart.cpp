// A multipart body posted to an administration form. The input's first line is the rest of
// the Content-Type after "multipart/form-data" (such as "; boundary=B"), so that the
// boundary parameter is read from outside input too; the body follows it.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "tests/fuzz/support/form_check.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string_view input(reinterpret_cast<const char*>(data), size);
  const std::size_t eol = input.find('\n');
  const std::string contentType = "multipart/form-data" + std::string(input.substr(0, eol));
  const std::string_view body = eol == input.npos ? std::string_view() : input.substr(eol + 1);
  fuzz::DecodeAndValidateBoth(contentType, body);
  return 0;
}
