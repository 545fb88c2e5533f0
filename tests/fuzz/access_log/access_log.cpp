// What a client puts into an access-log line: the request's method, target, Referer and
// User-Agent, and the X-Forwarded-For that a trusted proxy passes on. The input holds them
// separated by NUL bytes. The line must stay one line of printable ASCII with its three quoted
// fields, and the client address must come from the peer or from X-Forwarded-For.
#include <algorithm>
#include <array>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "internal/platform/accesslog/combined.hpp"

namespace {

constexpr std::string_view kProxy = "127.0.0.1";

bool Within(std::string_view part, std::string_view whole) {
  return part.data() >= whole.data() && part.data() + part.size() <= whole.data() + whole.size();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string_view input(reinterpret_cast<const char*>(data), size);
  std::array<std::string_view, 5> fields{};  // method, target, referer, user agent, forwarded
  for (std::string_view& field : fields) {
    const std::size_t nul = input.find('\0');
    field = input.substr(0, nul);
    input.remove_prefix(nul == input.npos ? input.size() : nul + 1);
  }
  const std::string_view forwarded = fields[4];
  const std::string_view client = platform::accesslog::ClientAddress(kProxy, forwarded, kProxy);
  if (!Within(client, kProxy) && !Within(client, forwarded)) std::abort();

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
