#include <gtest/gtest.h>

#include "internal/platform/smtp/base64.hpp"
#include "internal/platform/smtp/wire.hpp"

namespace platform::smtp {
namespace {

TEST(WireForm, LineEndsAndDots) {
  struct Case {
    std::string message;
    std::string wire;
  };
  const Case cases[] = {
      {"a\r\nb\r\n", "a\r\nb\r\n.\r\n"},
      {"a\nb\n", "a\r\nb\r\n.\r\n"},
      {"a\r\nb\nc\r\n", "a\r\nb\r\nc\r\n.\r\n"},
      {".lead\r\n..two\r\nmid.dot\r\n", "..lead\r\n...two\r\nmid.dot\r\n.\r\n"},
      {".\n", "..\r\n.\r\n"},
      {"a\n.\nb\n", "a\r\n..\r\nb\r\n.\r\n"},
      {"no end", "no end\r\n.\r\n"},
      {"", ".\r\n"},
      {"\n\n", "\r\n\r\n.\r\n"},
      {"cr\ronly\r\n", "cr\ronly\r\n.\r\n"},
  };
  for (const auto& c : cases) EXPECT_EQ(c.wire, ToWireForm(c.message)) << c.message;
}

TEST(Base64, RoundTripAndStrictDecoding) {
  EXPECT_EQ("VXNlcm5hbWU6", Base64Encode("Username:"));
  EXPECT_EQ("", Base64Encode(""));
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
  for (std::string bad : {"VXNlcm5hbWU", "not base64!",
                          "YQ=", "Y===", "YQ==YQ==", "YQ =", "-_8=", "VXNlcm5hbWU6\n"}) {
    auto decoded = Base64Decode(bad);
    ASSERT_FALSE(decoded) << bad;
    EXPECT_EQ("smtp: server challenge is not valid Base64", decoded.error().Text());
  }
}

}  // namespace
}  // namespace platform::smtp
