// A stored publication time, parsed and shown as the pages and the edit form show it.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "internal/helpers/datetime/datetime.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  auto parsed = blog::datetime::ParseDateTime(text);
  if (parsed) {
    (void)blog::datetime::FormatDateStr(*parsed);
    (void)blog::datetime::FormatDateForm(*parsed);
  }
  return 0;
}
