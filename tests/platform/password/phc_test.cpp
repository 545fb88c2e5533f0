/*
 * Feeds the parser encoded Argon2id strings and checks which it takes and what costs it reads from
 * them. No password is hashed here, so even the largest costs are cheap to try. Most cases come
 * from one helper that starts from a valid salt and hash, which leaves the field under test as the
 * only thing wrong.
 */
#include "internal/platform/password/phc.hpp"

#include <gtest/gtest.h>

#include <string>

namespace {

using platform::password::ParseArgon2id;

// A salt of 16 bytes and a hash of 32, in unpadded Base64.
constexpr const char* kSalt = "c29tZXNhbHRzb21lc2FsdA";
// 43 characters carry 258 bits: 32 bytes and two spare bits.
constexpr const char* kHash = "mQ3ZmGvtjUmQqxOr2wcdXBd8jxsEIR0xSfd+Ebwv5+g";

// The parts are joined as given, without checks, so that broken ones can be passed too.
std::string Phc(const std::string& costs, const std::string& salt = kSalt,
                const std::string& hash = kHash) {
  return "$argon2id$v=19$" + costs + "$" + salt + "$" + hash;
}

// The cases sit on the limits: memory must be at least 8 KiB per lane, so 64 lanes need 8 * 64 =
// 512.
TEST(Argon2idParseTest, GoodStringsGiveTheirCosts) {
  struct Case {
    std::string text;
    std::uint32_t m, t, p;
  } cases[] = {
      {Phc("m=65536,t=3,p=1"), 65536, 3, 1},
      {Phc("m=8,t=1,p=1"), 8, 1, 1},
      {Phc("m=1048576,t=64,p=64"), 1048576, 64, 64},
      {Phc("m=512,t=2,p=64", "AAAAAAAAAAA", "AAAAAAAAAAAAAAAAAAAAAA"), 512, 2, 64},
  };
  for (const Case& c : cases) {
    auto hash = ParseArgon2id(c.text);
    ASSERT_TRUE(hash) << c.text << ": " << hash.error().Text();
    EXPECT_EQ(hash->memoryKiB, c.m);
    EXPECT_EQ(hash->passes, c.t);
    EXPECT_EQ(hash->lanes, c.p);
    EXPECT_EQ(hash->encoded, c.text);
  }
}

TEST(Argon2idParseTest, MalformedStringsAreRefused) {
  const std::string cases[] = {
      "",
      "secret",
      "$argon2i$v=19$m=65536,t=3,p=1$" + std::string(kSalt) + "$" + kHash,
      "$argon2d$v=19$m=65536,t=3,p=1$" + std::string(kSalt) + "$" + kHash,
      "$argon2id$v=16$m=65536,t=3,p=1$" + std::string(kSalt) + "$" + kHash,
      "$argon2id$m=65536,t=3,p=1$" + std::string(kSalt) + "$" + kHash,
      Phc("t=3,m=65536,p=1"),
      Phc("m=65536,t=3"),
      Phc("m=65536,t=3,p=1,x=1"),
      Phc("m=,t=3,p=1"),
      Phc("m=-1,t=3,p=1"),
      Phc("m=065536,t=3,p=1"),
      Phc("m=65536 ,t=3,p=1"),
      Phc("m=65536,t=3,p=1", ""),
      Phc("m=65536,t=3,p=1", "c2FsdA"),  // 4 bytes of salt
      Phc("m=65536,t=3,p=1", kSalt, ""),
      Phc("m=65536,t=3,p=1", kSalt, "c2hvcnQ"),  // 5 bytes of hash
      Phc("m=65536,t=3,p=1", kSalt, std::string(kHash) + "="),
      Phc("m=65536,t=3,p=1", kSalt, std::string(kHash) + "$x"),
      Phc("m=65536,t=3,p=1", "c29tZXNhbHRzb21lc2FsdA-_", kHash),
      Phc("m=65536,t=3,p=1", kSalt, std::string(kHash) + "AA"),  // 4n+1 characters
      Phc("m=65536,t=3,p=1", kSalt) + std::string(1, '\0'),
  };
  // The last case ends in a NUL byte, which std::string counts, so a parser that stopped at the
  // NUL would wrongly accept it.
  for (const std::string& text : cases) {
    auto hash = ParseArgon2id(text);
    ASSERT_FALSE(hash) << text;
    // Searching for an empty string succeeds at position 0, so the empty case looks for a byte the
    // message should not hold.
    EXPECT_EQ(hash.error().Text().find(text.empty() ? "\x01" : text), std::string::npos)
        << "the error quotes the text";
  }
}

// Each value is just outside a limit or far beyond it: 1048577 is one over the largest memory
// accepted above, 99999999999 does not fit in 32 bits, and 31 KiB is one short of the 32 that four
// lanes need.
TEST(Argon2idParseTest, AbsurdCostsAreRefused) {
  for (const char* costs : {"m=4194304,t=3,p=1", "m=1048577,t=3,p=1", "m=99999999999,t=3,p=1",
                            "m=65536,t=65,p=1", "m=65536,t=0,p=1", "m=65536,t=4294967295,p=1",
                            "m=65536,t=3,p=65", "m=65536,t=3,p=0", "m=7,t=1,p=1", "m=31,t=1,p=4"}) {
    auto hash = ParseArgon2id(Phc(costs));
    ASSERT_FALSE(hash) << costs;
  }
}

}  // namespace
