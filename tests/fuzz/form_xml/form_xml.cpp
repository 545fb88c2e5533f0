// An XML body posted to an administration form.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "tests/fuzz/support/form_check.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view body(reinterpret_cast<const char*>(data), size);
  fuzz::DecodeAndValidateBoth("application/xml", body);
  return 0;
}
