/*
 * Quotes text for error messages by decoding one code point at a time and either copying its bytes
 * or writing an escape.
 */
#include "internal/platform/form/quote.hpp"

#include <cstdio>

#include "internal/platform/text/utf8.hpp"

namespace platform::form {
namespace {

std::string Hex(const char* format, unsigned value) {
  char buf[8];
  std::snprintf(buf, sizeof buf, format, value);
  return buf;
}

}  // namespace

std::string Quote(std::string_view s) {
  std::string out = "\"";
  while (!s.empty()) {
    const text::CodePoint cp = text::DecodeFirst(s);
    const std::string_view bytes = s.substr(0, cp.size);
    s.remove_prefix(cp.size);
    if (!cp.valid) {
      out += Hex("\\x%02x", cp.value);
      continue;
    }
    // Each continue goes on with the outer loop, past the range checks below the switch.
    switch (cp.value) {
      case '"':
        out += "\\\"";
        continue;
      case '\\':
        out += "\\\\";
        continue;
      case '\a':
        out += "\\a";
        continue;
      case '\b':
        out += "\\b";
        continue;
      case '\f':
        out += "\\f";
        continue;
      case '\n':
        out += "\\n";
        continue;
      case '\r':
        out += "\\r";
        continue;
      case '\t':
        out += "\\t";
        continue;
      case '\v':
        out += "\\v";
        continue;
      default:
        break;
    }
    if (cp.value < 0x20 || cp.value == 0x7F) {
      out += Hex("\\x%02x", cp.value);
    } else if (cp.value >= 0x80 && cp.value < 0xA0) {
      out += Hex("\\u%04x", cp.value);
    } else {
      out += bytes;
    }
  }
  return out + "\"";
}

}  // namespace platform::form
