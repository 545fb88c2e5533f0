// An article's Markdown source, saved and then shown: rendered to HTML, whose code blocks are
// highlighted when the page is built. The input is also taken as HTML written by hand.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "internal/platform/highlight/code_blocks.hpp"
#include "internal/platform/markdown/markdown.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view input(reinterpret_cast<const char*>(data), size);
  if (auto html = platform::markdown::ToHTML(input)) platform::highlight::CodeBlocks(*html);
  platform::highlight::CodeBlocks(input);
  return 0;
}
