/*
 * Builds one access log line as a string without a newline, appending the fields in the order of
 * the format and passing the request, referer and user agent through AppendQuoted, which escapes
 * them.
 */
#include "internal/platform/accesslog/combined.hpp"

#include <cstdio>
#include <ctime>

namespace platform::accesslog {

namespace {

void AppendQuoted(std::string& out, std::string_view text) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  out += '"';
  if (text.empty()) out += '-';
  // The byte must be unsigned: 0xC3 >> 4 is 12 and picks 'C', while a negative char would index
  // outside kHex.
  for (unsigned char c : text) {
    if (c < 0x20 || c >= 0x7F || c == '"' || c == '\\') {
      out += "\\x";
      out += kHex[c >> 4];
      out += kHex[c & 0xF];
    } else {
      out += static_cast<char>(c);
    }
  }
  out += '"';
}

void AppendTime(std::string& out, std::chrono::system_clock::time_point when) {
  const std::time_t seconds = std::chrono::system_clock::to_time_t(when);
  std::tm utc{};
  // UTC is what makes the fixed +0000 below true; the _r form fills our own tm instead of a shared
  // one.
  gmtime_r(&seconds, &utc);
  char buffer[40];
  const std::size_t n = std::strftime(buffer, sizeof buffer, "[%d/%b/%Y:%H:%M:%S +0000]", &utc);
  out.append(buffer, n);
}

}  // namespace

std::string FormatCombined(const Entry& entry) {
  std::string line;
  line.reserve(160 + entry.target.size() + entry.userAgent.size() + entry.referer.size());
  line += entry.client.empty() ? "-" : std::string(entry.client);
  line += " - - ";
  AppendTime(line, entry.received);
  line += ' ';
  // Joined first, so that the three parts are quoted as one field.
  std::string request(entry.method);
  request += ' ';
  request += entry.target;
  request += ' ';
  request += entry.version;
  AppendQuoted(line, request);
  char numbers[64];
  const int n = std::snprintf(numbers, sizeof numbers, " %d %llu ", entry.status,
                              static_cast<unsigned long long>(entry.bytes));
  line.append(numbers, static_cast<std::size_t>(n));
  AppendQuoted(line, entry.referer);
  line += ' ';
  AppendQuoted(line, entry.userAgent);
  const double seconds = std::chrono::duration<double>(entry.took).count();
  // `numbers` can be reused, as its first text is already in the line. 1.2 ms prints as 0.001.
  const int m = std::snprintf(numbers, sizeof numbers, " %.3f", seconds);
  line.append(numbers, static_cast<std::size_t>(m));
  return line;
}

}  // namespace platform::accesslog
