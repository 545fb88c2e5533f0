// The Signature field of a POST to the fediverse inbox, and the signing string built from the
// fields it names.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "internal/platform/httpsig/signature.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string field(reinterpret_cast<const char*>(data), size);
  auto params = platform::httpsig::ParseSignature(field);
  if (!params) return 0;
  if (params->keyId.empty()) std::abort();
  auto signing = platform::httpsig::SigningString(
      params->headers, "POST", "/ap/inbox", [&](std::string_view name) -> std::string_view {
        return name == "host" ? std::string_view("h") : std::string_view(field);
      });
  (void)signing;
  (void)platform::httpsig::DigestMatches(field, field);
  return 0;
}
