// A multipart upload to the media library. The input's first line is the rest of the
// Content-Type after "multipart/form-data"; the body follows it. Every file part is checked
// the way an upload is: its content sniffed, its name made safe, its bytes digested. The whole
// input is sniffed as one file too.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "internal/platform/digest/sha256.hpp"
#include "internal/platform/form/multipart.hpp"
#include "internal/platform/media/image.hpp"
#include "internal/platform/media/safe_name.hpp"

namespace {

void CheckFile(std::string_view name, std::string_view bytes) {
  if (auto image = platform::media::SniffImage(bytes)) {
    if (image->width == 0 || image->height == 0) std::abort();
  }
  const std::string safe = platform::media::SafeName(name);
  for (char ch : safe) {
    if (!((ch >= 'a' && ch <= 'z') || (ch >= '0' && ch <= '9') || ch == '-')) std::abort();
  }
  if (platform::digest::Sha256Hex(bytes).size() != 64) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view input(reinterpret_cast<const char*>(data), size);
  const std::size_t eol = input.find('\n');
  const std::string contentType = "multipart/form-data" + std::string(input.substr(0, eol));
  const std::string_view body = eol == input.npos ? std::string_view() : input.substr(eol + 1);
  if (auto files = platform::form::ParseMultipartFiles(contentType, body)) {
    for (const auto& file : *files) CheckFile(file.fileName, file.content);
  }
  CheckFile("", input);
  return 0;
}
