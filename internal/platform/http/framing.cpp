/*
 * Checks the parts of a request head that decide where its body ends and which host it names, and
 * reduces absolute targets to a path. SoundFraming takes the final transfer coding from
 * FinalCoding and passes the Host value to IsValidHost, which splits off the port and tests the
 * rest as a name or a bracketed IPv6 address. OriginForm works on its own, and the functions share
 * no state.
 */
#include "internal/platform/http/framing.hpp"

#include <algorithm>
#include <cctype>
#include <optional>

#include "internal/platform/http/ip_address.hpp"
#include "internal/platform/text/ascii.hpp"

namespace platform::http {

namespace {

// The last coding of the Transfer-Encoding list, over all its field lines ("" for an empty
// list); nullopt when the request has no such field.
std::optional<std::string_view> FinalCoding(const Headers& fields) {
  std::optional<std::string_view> last;
  for (const auto& [name, value] : fields.Fields()) {
    if (!text::EqualsIgnoreCase(name, "Transfer-Encoding")) continue;
    // A field with an empty list yields "" rather than nullopt, so SoundFraming refuses it instead
    // of taking it for a request without the field.
    if (!last) last = "";
    std::string_view rest = value;
    while (!rest.empty()) {
      std::size_t comma = rest.find(',');
      std::string_view coding = text::TrimBlanks(rest.substr(0, comma));
      // Empty elements are skipped: "gzip, chunked," still ends in "chunked".
      if (!coding.empty()) last = coding;
      rest = comma == rest.npos ? std::string_view() : rest.substr(comma + 1);
    }
  }
  return last;
}

// unreserved / sub-delims of RFC 3986.
bool IsRegNameChar(char c) {
  return std::isalnum(static_cast<unsigned char>(c)) ||
         std::string_view("-._~!$&'()*+,;=").find(c) != std::string_view::npos;
}

bool IsRegName(std::string_view host) {
  for (std::size_t i = 0; i < host.size(); ++i) {
    if (host[i] == '%') {
      // Both digits must lie inside the host: "%4" has size 2, and 0 + 2 >= 2 refuses it before
      // any read past the end.
      if (i + 2 >= host.size() || text::HexDigitValue(host[i + 1]) < 0 ||
          text::HexDigitValue(host[i + 2]) < 0) {
        return false;
      }
      i += 2;
    } else if (!IsRegNameChar(host[i])) {
      return false;
    }
  }
  return true;
}

bool IsPort(std::string_view port) {
  return std::all_of(port.begin(), port.end(),
                     [](char c) { return std::isdigit(static_cast<unsigned char>(c)); });
}

bool IsSchemeChar(char c) {
  return std::isalnum(static_cast<unsigned char>(c)) || c == '+' || c == '-' || c == '.';
}

}  // namespace

bool SoundFraming(const Headers& fields, bool http11) {
  std::optional<std::string_view> coding = FinalCoding(fields);
  if (coding && !text::EqualsIgnoreCase(*coding, "chunked")) return false;
  std::size_t hosts = 0;
  for (const auto& [name, value] : fields.Fields()) {
    if (!text::EqualsIgnoreCase(name, "Host")) continue;
    if (++hosts > 1 || !IsValidHost(value)) return false;
  }
  return hosts == 1 || (hosts == 0 && !http11);
}

bool IsValidHost(std::string_view value) {
  const bool bracketed = value.starts_with('[');
  const std::size_t hostEnd = bracketed ? value.find(']') : value.find(':');
  if (bracketed && hostEnd == std::string_view::npos) return false;
  // The closing bracket belongs to the host: "[::1]:80" has hostEnd 4, so the host is "[::1]" and
  // the rest ":80".
  const std::string_view host =
      value.substr(0, hostEnd == std::string_view::npos ? hostEnd : hostEnd + bracketed);
  const std::string_view rest = value.substr(host.size());
  // An empty port passes ("host:"), while an unbracketed "::1" fails, since its port would be
  // ":1".
  if (!rest.empty() && (rest.front() != ':' || !IsPort(rest.substr(1)))) return false;
  return bracketed ? IsIpv6Address(host.substr(1, host.size() - 2)) : IsRegName(host);
}

std::string OriginForm(std::string_view target) {
  std::size_t schemeEnd = target.find("://");
  if (schemeEnd == target.npos || schemeEnd == 0 ||
      !std::isalpha(static_cast<unsigned char>(target.front())) ||
      !std::all_of(target.begin(), target.begin() + schemeEnd, IsSchemeChar)) {
    return std::string(target);
  }
  std::string_view rest = target.substr(schemeEnd + 3);
  std::size_t pathStart = rest.find_first_of("/?#");
  if (pathStart == rest.npos) return "/";
  rest.remove_prefix(pathStart);
  if (rest.front() == '/') return std::string(rest);
  return "/" + std::string(rest);
}

}  // namespace platform::http
