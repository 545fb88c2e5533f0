/*
 * Checks ToWireForm against a table: bare LF becomes CRLF, a dot that opens a line is doubled, and
 * a line with a single dot closes the text.
 */
#include <gtest/gtest.h>

#include "internal/platform/smtp/wire.hpp"

namespace platform::smtp {
namespace {

TEST(WireForm, LineEndsAndDots) {
  struct Case {
    std::string message;
    std::string wire;
  };
  // An unfinished last line is completed before the closing dot, and a lone CR passes through.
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

}  // namespace
}  // namespace platform::smtp
