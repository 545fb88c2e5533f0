#pragma once

#include <string>
#include <string_view>

namespace platform::text {

// ASCII letter case only: bytes outside A-Z and a-z, UTF-8 included, are never changed.
char LowerAscii(char c);
std::string LowerAscii(std::string_view s);
bool EqualsIgnoreCase(std::string_view a, std::string_view b);
bool StartsWithIgnoreCase(std::string_view s, std::string_view prefix);

// s without blanks and tabs at either end.
std::string_view TrimBlanks(std::string_view s);

// The value of one hexadecimal digit, or -1.
int HexDigitValue(char c);

}  // namespace platform::text
