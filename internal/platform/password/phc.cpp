/*
 * Checks the text of a stored Argon2id hash from left to right and reads its costs, measuring the
 * salt and hash without decoding them. The Take helpers strip what they recognise off the front of
 * one shared view, so their calls must follow the order of the format. ParseArgon2id settles the
 * form first and the ranges after, then keeps the text as given.
 */
#include "internal/platform/password/phc.hpp"

#include <charconv>

namespace platform::password {
namespace {

constexpr std::size_t kMinSaltBytes = 8;
constexpr std::size_t kMinHashBytes = 16;
// Argon2 needs eight blocks of 1 KiB for every lane.
constexpr std::uint32_t kMinMemoryKiBPerLane = 8;

bool IsBase64Char(char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '+' ||
         c == '/';
}

// The bytes that unpadded Base64 text stands for, or 0 when it is not such text.
std::size_t DecodedBase64Size(std::string_view text) {
  // Four characters carry three bytes; a single one left over has only 6 bits, which make no byte.
  if (text.size() % 4 == 1) return 0;
  for (char c : text) {
    if (!IsBase64Char(c)) return 0;
  }
  // Rounds down: 22 characters give 66 / 4 = 16 bytes, and 43 give 129 / 4 = 32.
  return text.size() * 3 / 4;
}

// Takes "<name>=<digits>" off the front of `rest`; false when it is not there or out of range.
bool TakeNumber(std::string_view& rest, std::string_view name, std::uint32_t& out) {
  if (!rest.starts_with(name) || rest.size() <= name.size() || rest[name.size()] != '=') {
    return false;
  }
  // From here on `rest` has changed even if a later test fails, so a caller must give up on it
  // after false.
  rest.remove_prefix(name.size() + 1);
  // Each number has one spelling: 0 and 3 are taken, 03 and +3 are not.
  if (rest.empty() || rest.front() < '0' || rest.front() > '9' ||
      (rest.front() == '0' && rest.size() > 1 && rest[1] >= '0' && rest[1] <= '9')) {
    return false;
  }
  auto [end, ec] = std::from_chars(rest.data(), rest.data() + rest.size(), out);
  if (ec != std::errc()) return false;
  rest.remove_prefix(static_cast<std::size_t>(end - rest.data()));
  return true;
}

bool TakeLiteral(std::string_view& rest, std::string_view literal) {
  if (!rest.starts_with(literal)) return false;
  rest.remove_prefix(literal.size());
  return true;
}

}  // namespace

Result<Argon2idHash> ParseArgon2id(std::string_view text) {
  const Error malformed("want an Argon2id hash as $argon2id$v=19$m=…,t=…,p=…$salt$hash");
  Argon2idHash hash;
  std::string_view rest = text;
  if (!TakeLiteral(rest, "$argon2id$v=19$") || !TakeNumber(rest, "m", hash.memoryKiB) ||
      !TakeLiteral(rest, ",") || !TakeNumber(rest, "t", hash.passes) || !TakeLiteral(rest, ",") ||
      !TakeNumber(rest, "p", hash.lanes) || !TakeLiteral(rest, "$")) {
    return Fail(malformed);
  }
  const std::size_t dollar = rest.find('$');
  if (dollar == std::string_view::npos) return Fail(malformed);
  // A further $ is no Base64 character, so an extra field makes the second size 0 and is refused
  // here.
  if (DecodedBase64Size(rest.substr(0, dollar)) < kMinSaltBytes ||
      DecodedBase64Size(rest.substr(dollar + 1)) < kMinHashBytes) {
    return Fail(malformed);
  }
  // The lanes are bounded before they are multiplied, so the product is at most 8 * 64 = 512 and
  // cannot overflow. Four lanes need at least 32 KiB.
  if (hash.lanes < 1 || hash.lanes > kMaxLanes || hash.passes < 1 || hash.passes > kMaxPasses ||
      hash.memoryKiB < kMinMemoryKiBPerLane * hash.lanes || hash.memoryKiB > kMaxMemoryKiB) {
    return Fail(Error("costs out of range: want m from 8×p to " + std::to_string(kMaxMemoryKiB) +
                      " KiB, t from 1 to " + std::to_string(kMaxPasses) + ", p from 1 to " +
                      std::to_string(kMaxLanes)));
  }
  hash.encoded = std::string(text);
  return hash;
}

}  // namespace platform::password
