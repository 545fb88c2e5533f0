// What a client puts into an access-log line: the request's method, target, Referer and
// User-Agent, and the X-Forwarded-For lines that a trusted proxy passes on. The input holds
// them separated by NUL bytes, every part after the fourth being one X-Forwarded-For line. The
// line must stay one line of printable ASCII with its three quoted fields, and the client
// address must come from the peer or from X-Forwarded-For.
#include <algorithm>
#include <array>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "internal/platform/accesslog/combined.hpp"
#include "internal/platform/http/client_address.hpp"

namespace {

constexpr std::string_view kProxy = "127.0.0.1";

bool Within(std::string_view part, std::string_view whole) {
  return part.data() >= whole.data() && part.data() + part.size() <= whole.data() + whole.size();
}

bool WithinAny(std::string_view part, const platform::http::Headers& headers) {
  return std::any_of(headers.Fields().begin(), headers.Fields().end(),
                     [&](const auto& field) { return Within(part, field.second); });
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string_view input(reinterpret_cast<const char*>(data), size);
  auto nextPart = [&input] {
    const std::size_t nul = input.find('\0');
    const std::string_view part = input.substr(0, nul);
    input.remove_prefix(nul == input.npos ? input.size() : nul + 1);
    return part;
  };
  std::array<std::string_view, 4> fields{};  // method, target, referer, user agent
  for (std::string_view& field : fields) field = nextPart();
  platform::http::Headers headers;
  while (!input.empty()) headers.Add("X-Forwarded-For", nextPart());
  const std::string_view client = platform::http::ClientAddress(kProxy, headers, kProxy);
  if (!Within(client, kProxy) && !WithinAny(client, headers)) std::abort();

  platform::accesslog::Entry entry;
  entry.client = client;
  entry.received = std::chrono::system_clock::time_point(std::chrono::seconds(1'800'000'000));
  entry.method = fields[0];
  entry.target = fields[1];
  entry.version = "HTTP/1.1";
  entry.status = 200;
  entry.bytes = 5120;
  entry.referer = fields[2];
  entry.userAgent = fields[3];
  entry.took = std::chrono::microseconds(1500);
  std::string line = platform::accesslog::FormatCombined(entry);
  if (line.ends_with('\n')) line.pop_back();
  const bool printable =
      std::all_of(line.begin(), line.end(), [](char c) { return c >= 0x20 && c < 0x7f; });
  const auto quotes = std::count(line.begin(), line.end(), '"');
  if (!printable || quotes != 6) std::abort();
  return 0;
}
