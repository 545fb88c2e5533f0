#include "internal/platform/digest/fingerprint.hpp"

#include <bit>
#include <cstdint>
#include <cstring>

namespace platform::digest {

namespace {

// Odd constants with their bits spread evenly (the fractional digits of the golden ratio and
// of the square roots of small primes).
constexpr std::uint64_t kA = 0x9E3779B97F4A7C15ull;
constexpr std::uint64_t kB = 0x6A09E667F3BCC909ull;
constexpr std::uint64_t kC = 0xBB67AE8584CAA73Bull;
constexpr std::uint64_t kD = 0x3C6EF372FE94F82Bull;

std::uint64_t Load(const char* at) {
  std::uint64_t word;
  std::memcpy(&word, at, sizeof word);
  if constexpr (std::endian::native == std::endian::big) word = std::byteswap(word);
  return word;
}

// The two halves of the full product, folded together: every bit of each factor reaches the
// middle bits of the result.
std::uint64_t Fold(std::uint64_t x, std::uint64_t y) {
  const unsigned __int128 product = static_cast<unsigned __int128>(x) * y;
  return static_cast<std::uint64_t>(product) ^ static_cast<std::uint64_t>(product >> 64);
}

struct Lanes {
  std::uint64_t a;
  std::uint64_t b;

  // Each lane takes both words of a block, through different factors, and the other lane's
  // last state: a block that happens to cancel one lane's factor still changes the other.
  void Take(std::uint64_t x, std::uint64_t y) {
    const std::uint64_t a2 = Fold(x ^ a, y ^ kC) + std::rotl(b, 29);
    b = Fold(y ^ b, x ^ kD) + std::rotl(a, 37);
    a = a2;
  }
};

void AppendHex(std::string& out, std::uint64_t word) {
  static constexpr char kDigits[] = "0123456789abcdef";
  for (int shift = 60; shift >= 0; shift -= 4) out.push_back(kDigits[(word >> shift) & 0xF]);
}

}  // namespace

std::string Fingerprint128Hex(std::string_view bytes) {
  Lanes lanes{kA ^ bytes.size(), kB + bytes.size()};
  const char* at = bytes.data();
  std::size_t left = bytes.size();
  for (; left >= 16; at += 16, left -= 16) lanes.Take(Load(at), Load(at + 8));
  char tail[16] = {};
  std::memcpy(tail, at, left);
  lanes.Take(Load(tail), Load(tail + 8));
  lanes.Take(kA, kB);  // once more, so that the last block reaches every bit of both lanes
  std::string hex;
  hex.reserve(32);
  AppendHex(hex, lanes.a);
  AppendHex(hex, lanes.b);
  return hex;
}

}  // namespace platform::digest
