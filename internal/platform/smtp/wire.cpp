/*
 * Builds the DATA payload in one pass over the message, character by character.
 */
#include "internal/platform/smtp/wire.hpp"

namespace platform::smtp {

std::string ToWireForm(std::string_view message) {
  std::string out;
  out.reserve(message.size() + message.size() / 32 + 5);
  bool line_start = true;
  // ".a\nb" becomes "..a", "b" and the closing ".", each ended by CR LF.
  for (std::size_t i = 0; i < message.size(); ++i) {
    char c = message[i];
    if (line_start && c == '.') out += '.';
    if (c == '\n' && (i == 0 || message[i - 1] != '\r')) out += '\r';
    out += c;
    line_start = c == '\n';
  }
  if (!out.empty() && !out.ends_with("\r\n")) out += "\r\n";
  out += ".\r\n";
  return out;
}

}  // namespace platform::smtp
