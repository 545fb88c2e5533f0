#include "internal/platform/digest/fingerprint.hpp"

#include <gtest/gtest.h>

#include <set>
#include <string>

namespace platform::digest {
namespace {

TEST(Fingerprint128Hex, IsThirtyTwoLowerCaseHexDigits) {
  for (std::size_t size = 0; size <= 40; ++size) {
    const std::string fingerprint = Fingerprint128Hex(std::string(size, 'x'));
    ASSERT_EQ(fingerprint.size(), 32u) << size;
    EXPECT_EQ(fingerprint.find_first_not_of("0123456789abcdef"), std::string::npos) << fingerprint;
  }
}

// Every bit of every byte counts, in full blocks and in the tail, and so does the length:
// zero bytes that pad the tail are not the same as no bytes.
TEST(Fingerprint128Hex, EveryBitAndTheLengthChangeIt) {
  std::set<std::string> seen;
  std::size_t made = 0;
  for (std::size_t size = 0; size <= 40; ++size) {
    const std::string zeros(size, '\0');
    seen.insert(Fingerprint128Hex(zeros));
    ++made;
    for (std::size_t byte = 0; byte < size; ++byte) {
      for (int bit = 0; bit < 8; ++bit) {
        std::string flipped = zeros;
        flipped[byte] = static_cast<char>(1 << bit);
        seen.insert(Fingerprint128Hex(flipped));
        ++made;
      }
    }
  }
  EXPECT_EQ(seen.size(), made);
}

// Instances behind one balancer give a page the same entity tag.
TEST(Fingerprint128Hex, IsTheSameOnEveryMachine) {
  EXPECT_EQ(Fingerprint128Hex("Привет, мир"), Fingerprint128Hex("Привет, мир"));
  EXPECT_EQ(Fingerprint128Hex("abc"), "02dd959b495359e8e73f1059386887e0");
}

}  // namespace
}  // namespace platform::digest
