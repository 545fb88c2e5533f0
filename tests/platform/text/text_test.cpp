/*
 * Checks the text helpers one by one, mostly with tables of input and expected output. The helpers
 * are called as plain functions, so no test depends on another. Many rows sit just past a limit or
 * hold malformed bytes, because the exact line between accepted and refused input is what callers
 * rely on.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <string>
#include <utility>

#include "internal/platform/text/ascii.hpp"
#include "internal/platform/text/base64.hpp"
#include "internal/platform/text/integer.hpp"
#include "internal/platform/text/percent.hpp"
#include "internal/platform/text/unicode_space.hpp"
#include "internal/platform/text/utf8.hpp"

namespace platform::text {
namespace {

TEST(Ascii, FoldsOnlyAsciiLetters) {
  // Only A to Z change: the bytes of Ж and É pass through untouched, although both letters have a
  // lower case in Unicode.
  EXPECT_EQ(LowerAscii("Content-TYPE: Ж\xC3\x89"), "content-type: Ж\xC3\x89");
  EXPECT_TRUE(EqualsIgnoreCase("Basic", "bASIC"));
  // A common beginning is not enough; the lengths must agree as well.
  EXPECT_FALSE(EqualsIgnoreCase("basic", "basi"));
  EXPECT_FALSE(EqualsIgnoreCase("\xC3\x89", "\xC3\xA9"));  // É is not é in ASCII case
  EXPECT_TRUE(StartsWithIgnoreCase("URL(x)", "url("));
  // Text shorter than the prefix is simply no match.
  EXPECT_FALSE(StartsWithIgnoreCase("ur", "url("));
  EXPECT_EQ(TrimBlanks(" \t a b\t "), "a b");
  EXPECT_EQ(TrimBlanks(" \t "), "");
}

TEST(ParseInt64, TakesASignAndDigitsWithinRange) {
  // Both ends of the range are accepted, and one past the maximum is refused, not wrapped or
  // clamped. The whole string must be the number, so a leading blank, a trailing letter or a hex
  // prefix yields nothing.
  const std::pair<std::string, std::optional<std::int64_t>> cases[] = {
      {"42", 42},
      {"+7", 7},
      {"-0012", -12},
      {"9223372036854775807", INT64_MAX},
      {"-9223372036854775808", INT64_MIN},
      {"9223372036854775808", std::nullopt},
      {"", std::nullopt},
      {"+", std::nullopt},
      {"-", std::nullopt},
      {"+-5", std::nullopt},
      {" 5", std::nullopt},
      {"5x", std::nullopt},
      {"0x10", std::nullopt},
  };
  for (const auto& [in, want] : cases) EXPECT_EQ(ParseInt64(in), want) << in;
}

TEST(ParsePort, TakesDigitsFromOneTo65535) {
  // Stricter than ParseInt64: no sign is taken, not even "+". Leading zeros are harmless, so
  // "08080" is 8080, but zero itself is no port however many digits spell it.
  const std::pair<std::string, std::optional<std::uint16_t>> cases[] = {
      {"1", 1},
      {"80", 80},
      {"08080", 8080},
      {"65535", 65535},
      {"0", std::nullopt},
      {"000", std::nullopt},
      {"65536", std::nullopt},
      {"65616", std::nullopt},  // 65536 + 80: a wrapped 80
      {"99999999999999999999", std::nullopt},
      {"", std::nullopt},
      {"+80", std::nullopt},
      {"-80", std::nullopt},
      {" 80", std::nullopt},
      {"80 ", std::nullopt},
      {"0x50", std::nullopt},
      {"8o", std::nullopt},
  };
  for (const auto& [in, want] : cases) EXPECT_EQ(ParsePort(in), want) << in;
}

TEST(PercentDecode, PathAndFormFlavours) {
  struct Case {
    std::string in;
    std::optional<std::string> path;  // "+" kept, a bad escape fails
    std::string form;                 // "+" a blank, a bad escape kept
  };
  // Hex digits count in either case. The expected values for "%00" need an explicit length, as a
  // string built from the bare literal would end at the NUL byte.
  const Case cases[] = {
      {"a+b%20c%C3%A9", "a+b c\xC3\xA9", "a b c\xC3\xA9"},
      {"%2f%2F%00", std::string("//\0", 3), std::string("//\0", 3)},
      {"100%", std::nullopt, "100%"},  // a stray "%" stays as written in a form
      {"%zz%4", std::nullopt, "%zz%4"},
      {"%4", std::nullopt, "%4"},
      {"", "", ""},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(PercentDecode(c.in, Plus::Kept, BadEscape::Fails), c.path) << c.in;
    // With BadEscape::Kept decoding cannot fail, so each row has a form value even where the path
    // value is empty.
    EXPECT_EQ(PercentDecode(c.in, Plus::Blank, BadEscape::Kept), c.form) << c.in;
  }
}

TEST(Base64, RoundTripAndStrictDecoding) {
  EXPECT_EQ("VXNlcm5hbWU6", Base64Encode("Username:"));
  EXPECT_EQ("", Base64Encode(""));
  // The bytes 00 FF split into the six-bit groups 0, 15 and 60, which are "A", "P" and "8"; one
  // "=" fills up the group of four.
  EXPECT_EQ("AP8=", Base64Encode(std::string("\0\xff", 2)));

  const std::pair<std::string, std::string> valid[] = {{"VXNlcm5hbWU6", "Username:"},
                                                       {"dXNlcm5hbWU=", "username"},
                                                       {"YQ==", "a"},
                                                       {"", ""},
                                                       {"AP8=", std::string("\0\xff", 2)}};
  for (const auto& [text, bytes] : valid) {
    auto decoded = Base64Decode(text);
    ASSERT_TRUE(decoded) << text;
    EXPECT_EQ(bytes, *decoded) << text;
  }
  // Refused are missing or misplaced padding, data after padding, blanks and line ends, and the
  // "-" and "_" of the URL alphabet.
  for (std::string bad : {"VXNlcm5hbWU", "not base64!",
                          "YQ=", "Y===", "YQ==YQ==", "YQ =", "-_8=", "VXNlcm5hbWU6\n"}) {
    EXPECT_FALSE(Base64Decode(bad)) << bad;
  }
}

TEST(CountCharacters, CountsCodePointsAndStrayBytes) {
  EXPECT_EQ(CountCharacters("абв"), 3u);
  // The literal is split because a hex escape takes every hex digit after it, and "b" is one.
  EXPECT_EQ(CountCharacters("a\xF0\x9F\x98\x80"
                            "b"),
            3u);
  // Each byte that belongs to no valid sequence counts as one character, so a three-byte surrogate
  // adds 3 and not 1.
  EXPECT_EQ(CountCharacters("\xFF\xD0"), 2u);          // stray byte, truncated sequence
  EXPECT_EQ(CountCharacters("\xE2\x82"), 2u);          // truncated three-byte sequence
  EXPECT_EQ(CountCharacters("\xC0\xAF"), 2u);          // overlong
  EXPECT_EQ(CountCharacters("\xED\xA0\x80"), 3u);      // surrogate
  EXPECT_EQ(CountCharacters("\xF4\x90\x80\x80"), 4u);  // above U+10FFFF
}

TEST(UnicodeSpace, TrimsBothEndsOnly) {
  // Trimming goes by whole code points: "\x80\xC2\xA0" loses its no-break space but keeps the
  // stray byte, and a lone "\xc2" stays although it could begin a blank.
  const std::pair<std::string, std::string> cases[] = {
      {"  a b  ", "a b"},
      {"\u00A0\u2000x\u3000\u205F", "x"},
      {"\u0085\t\n\v\f\r y\u2028\u2029\u202F\u1680", "y"},
      {" \u00A0 ", ""},
      {"", ""},
      {"ж\u00A0", "ж"},
      {"\u200Bz", "\u200Bz"},  // a zero-width space is not white space
      {" \xff ", "\xff"},
      {"\xc2", "\xc2"},
      {"\xC0\xA0x\xC0\xA0", "\xC0\xA0x\xC0\xA0"},  // an overlong blank is not valid UTF-8
      {"\x80\xC2\xA0", "\x80"},
  };
  for (const auto& [in, out] : cases) EXPECT_EQ(out, TrimUnicodeSpace(in)) << in;
}

}  // namespace
}  // namespace platform::text
