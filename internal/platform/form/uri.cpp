/*
 * Decides by hand-written scanning whether a text is an acceptable address. IsURI cuts the text
 * from both ends: the fragment goes first, then a scheme, then the query, and what remains is an
 * authority and a path. AuthorityValid splits the authority into user, host and port, each with
 * its own set of permitted bytes. Everything works on views into the caller's text, so nothing is
 * copied or decoded.
 */
#include "internal/platform/form/uri.hpp"

#include <algorithm>

#include "internal/platform/text/ascii.hpp"

namespace platform::form {
namespace {

bool IsAlpha(unsigned char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
bool IsDigit(unsigned char c) { return c >= '0' && c <= '9'; }
bool IsIn(unsigned char c, std::string_view set) { return set.find(c) != std::string_view::npos; }

// "%" followed by two hexadecimal digits at s[i].
bool IsEscape(std::string_view s, std::size_t i) {
  return i + 2 < s.size() && s[i] == '%' && text::HexDigitValue(s[i + 1]) >= 0 &&
         text::HexDigitValue(s[i + 2]) >= 0;
}

bool EscapesValid(std::string_view s) {
  for (std::size_t i = 0; i < s.size(); ++i) {
    if (s[i] != '%') continue;
    if (!IsEscape(s, i)) return false;
    i += 2;
  }
  return true;
}

bool UserValid(std::string_view user) {
  for (unsigned char c : user) {
    if (!IsAlpha(c) && !IsDigit(c) && !IsIn(c, "-._:~!$&'()*+,;=%@")) return false;
  }
  // The set above admits "%" by itself, so the two digits after it still have to be checked.
  return EscapesValid(user);
}

bool HostValid(std::string_view host) {
  for (std::size_t i = 0; i < host.size(); ++i) {
    const unsigned char c = host[i];
    if (c == '%') {
      if (!IsEscape(host, i)) return false;
      // Only an escaped byte of 0x80 or more, or an escaped "%" itself, may stand in a host.
      const unsigned char first = host[i + 1];
      // IsEscape has shown that this is a hexadecimal digit, so a letter means A to F. The digit
      // alone gives the range: "%C3" is 0x80 or more and passes, "%20" is below and fails.
      const bool high = first == '8' || first == '9' || IsAlpha(first);
      if (!high && host.substr(i, 3) != "%25") return false;
      i += 2;
      continue;
    }
    if (c < 0x80 && !IsAlpha(c) && !IsDigit(c) && !IsIn(c, "-._~!$&'()*+,;=:[]<>\"")) {
      return false;
    }
  }
  return true;
}

bool PortValid(std::string_view colonPort) {
  if (colonPort.empty()) return true;
  // A lone ":" passes, as there is no digit to fail, and the size of the number is not limited.
  return colonPort[0] == ':' && std::all_of(colonPort.begin() + 1, colonPort.end(),
                                            [](unsigned char c) { return IsDigit(c); });
}

bool AuthorityValid(std::string_view authority) {
  std::string_view host = authority;
  // The last "@" ends the user part, so earlier ones belong to the user, whose set permits them.
  if (const auto at = authority.rfind('@'); at != std::string_view::npos) {
    if (!UserValid(authority.substr(0, at))) return false;
    host = authority.substr(at + 1);
  }
  // Colons inside brackets belong to the host, so the port is sought only after the "]":
  // "[::1]:8080" gives the host "[::1]" and the port ":8080".
  if (host.starts_with('[')) {
    const auto close = host.rfind(']');
    if (close == std::string_view::npos) return false;
    return PortValid(host.substr(close + 1)) && HostValid(host.substr(0, close + 1));
  }
  if (const auto colon = host.rfind(':'); colon != std::string_view::npos) {
    if (!PortValid(host.substr(colon))) return false;
    host = host.substr(0, colon);
  }
  return HostValid(host);
}

}  // namespace

bool IsURI(std::string_view value) {
  std::string_view s = value.substr(0, value.find('#'));
  if (s.empty()) return false;
  // The fragment is already gone but the query is not, so a control byte fails the text in the
  // query and passes in the fragment.
  if (std::any_of(s.begin(), s.end(), [](unsigned char c) { return c < 0x20 || c == 0x7F; })) {
    return false;
  }
  if (s == "*") return true;

  bool hasScheme = false;
  std::string_view rest = s;
  if (s[0] == ':') return false;
  if (IsAlpha(s[0])) {
    std::size_t i = 1;
    while (i < s.size() && (IsAlpha(s[i]) || IsDigit(s[i]) || IsIn(s[i], "+-."))) ++i;
    if (i < s.size() && s[i] == ':') {
      hasScheme = true;
      rest = s.substr(i + 1);
    }
  }

  rest = rest.substr(0, rest.find('?'));
  // Without a leading slash only the scheme counts: "mailto:x" passes and "a/b" does not.
  if (!rest.starts_with('/')) return hasScheme;

  std::string_view path = rest;
  // Two slashes open an authority only after a scheme; "//a/b" alone is checked as a path.
  if (hasScheme && rest.starts_with("//")) {
    const std::string_view afterSlashes = rest.substr(2);
    const auto slash = afterSlashes.find('/');
    if (!AuthorityValid(afterSlashes.substr(0, slash))) return false;
    path = slash == std::string_view::npos ? std::string_view{} : afterSlashes.substr(slash);
  }
  return EscapesValid(path);
}

}  // namespace platform::form
