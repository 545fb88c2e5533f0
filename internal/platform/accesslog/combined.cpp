/*
 * Builds one access log line from an Entry and picks the address to log as its client.
 * FormatCombined appends the fields in order to a single string, passing the request line, referer
 * and user agent through AppendQuoted, which escapes them. ClientAddress works apart from it: Trim
 * and IsAddress vet a forwarded address before it is preferred to the peer.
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
  for (unsigned char c : text) {
    // With a signed char, byte 0xE9 would index kHex below zero; unsigned, it comes out as \xE9.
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
  // The breakdown is in UTC, which makes the literal +0000 below true on any host.
  gmtime_r(&seconds, &utc);
  char buffer[40];
  const std::size_t n = std::strftime(buffer, sizeof buffer, "[%d/%b/%Y:%H:%M:%S +0000]", &utc);
  out.append(buffer, n);
}

bool IsAddress(std::string_view text) {
  // 45 characters is the longest text form of an IPv6 address, one with an embedded IPv4 part.
  if (text.empty() || text.size() > 45) return false;
  for (char c : text) {
    const bool ok = (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F') ||
                    c == '.' || c == ':';
    if (!ok) return false;
  }
  return true;
}

std::string_view Trim(std::string_view text) {
  while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
  while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) text.remove_suffix(1);
  return text;
}

}  // namespace

std::string FormatCombined(const Entry& entry) {
  std::string line;
  line.reserve(160 + entry.target.size() + entry.userAgent.size() + entry.referer.size());
  line += entry.client.empty() ? "-" : std::string(entry.client);
  line += " - - ";
  AppendTime(line, entry.received);
  line += ' ';
  std::string request(entry.method);
  request += ' ';
  request += entry.target;
  request += ' ';
  request += entry.version;
  AppendQuoted(line, request);
  char numbers[64];
  // At most 34 characters (11 for the status, 20 for the bytes, three blanks), so n never exceeds
  // the buffer.
  const int n = std::snprintf(numbers, sizeof numbers, " %d %llu ", entry.status,
                              static_cast<unsigned long long>(entry.bytes));
  line.append(numbers, static_cast<std::size_t>(n));
  AppendQuoted(line, entry.referer);
  line += ' ';
  AppendQuoted(line, entry.userAgent);
  const double seconds = std::chrono::duration<double>(entry.took).count();
  const int m = std::snprintf(numbers, sizeof numbers, " %.3f", seconds);
  line.append(numbers, static_cast<std::size_t>(m));
  return line;
}

std::string_view ClientAddress(std::string_view peer, std::string_view forwardedFor,
                               std::string_view trustedProxy) {
  if (trustedProxy.empty() || peer != trustedProxy || forwardedFor.empty()) return peer;
  const std::size_t comma = forwardedFor.rfind(',');
  const std::string_view last =
      Trim(comma == std::string_view::npos ? forwardedFor : forwardedFor.substr(comma + 1));
  return IsAddress(last) ? last : peer;
}

}  // namespace platform::accesslog
