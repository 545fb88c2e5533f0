/*
 * Checks the text of single settings for the configuration record and names the key in each error.
 * The number settings share ParseWholeNumber(), with a wrapper that adds the key and the upper
 * bound, while SITE_URL is taken apart by hand into scheme, host and port. Nothing is kept between
 * calls: the parsers return the value to store, and the Check functions return an empty error when
 * the text may stay as written.
 */
#include "internal/services/env/optional_settings.hpp"

#include <charconv>

#include "internal/platform/http/address_list.hpp"
#include "internal/platform/password/phc.hpp"
#include "internal/platform/text/integer.hpp"

namespace blog::env {

namespace {

bool IsHostChar(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' ||
         c == '.';
}

// A dot is let through too, for addresses whose tail is in IPv4 form.
bool IsHexOrColon(char c) {
  return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F') || c == ':' ||
         c == '.';
}

// A host name or IPv4 address: labels of letters, digits and "-", none empty.
bool IsHostName(std::string_view host) {
  // Ruling out a dot at either end and two in a row leaves no empty label, so the loop need only
  // test single characters.
  if (host.empty() || host.front() == '.' || host.back() == '.' ||
      host.find("..") != std::string_view::npos) {
    return false;
  }
  for (char c : host) {
    if (!IsHostChar(c)) return false;
  }
  return true;
}

bool IsBracketedIPv6(std::string_view host) {
  // Four characters is the shortest form, "[::]"; the size test also makes front() and back()
  // valid calls.
  if (host.size() < 4 || host.front() != '[' || host.back() != ']') return false;
  for (char c : host.substr(1, host.size() - 2)) {
    if (!IsHexOrColon(c)) return false;
  }
  return true;
}

platform::Error BadSiteURL(std::string_view value) {
  return platform::Error(
      "SITE_URL: want http:// or https://, a host and an optional port, with no path, query or "
      "fragment; got \"" +
      std::string(value) + "\"");
}

}  // namespace

platform::Result<std::string> ParseSiteURL(std::string_view value) {
  if (value.empty()) return std::string();
  std::string_view rest = value;
  if (rest.starts_with("https://")) {
    rest.remove_prefix(8);
  } else if (rest.starts_with("http://")) {
    rest.remove_prefix(7);
  } else {
    return platform::Fail(BadSiteURL(value));
  }
  // At most one "/" goes: of two after a host name, the second stays in the host and IsHostName()
  // refuses it.
  if (rest.ends_with('/')) rest.remove_suffix(1);

  std::string_view host = rest;
  std::string_view port;
  // A colon starts a port only after the closing bracket. In "[a::b]:80" the bracket is at 5 and
  // the last colon at 6, so the port is "80"; in "[a::b]" the last colon is at 3 and the whole
  // text is the host.
  const std::size_t closing = rest.rfind(']');
  const std::size_t colon = rest.rfind(':');
  if (colon != std::string_view::npos && (closing == std::string_view::npos || colon > closing)) {
    host = rest.substr(0, colon);
    port = rest.substr(colon + 1);
    if (!platform::text::ParsePort(port)) return platform::Fail(BadSiteURL(value));
  }
  if (!IsHostName(host) && !IsBracketedIPv6(host)) return platform::Fail(BadSiteURL(value));
  // Cut from `value`, not from `rest`, to keep the scheme.
  return std::string(value.substr(0, value.size() - (value.ends_with('/') ? 1 : 0)));
}

platform::Error CheckAdminAllow(std::string_view value) {
  auto list = platform::http::AddressList::Parse(value);
  if (!list) return platform::Error("ADMIN_ALLOW: " + list.error().Text());
  return {};
}

platform::Result<std::size_t> ParseWholeNumber(std::string_view key, std::string_view value,
                                               std::size_t most) {
  if (value.empty()) return 0;
  std::size_t number = 0;
  auto [end, ec] = std::from_chars(value.data(), value.data() + value.size(), number);
  // "12x" stops before the end, "-1" and " 5" do not parse, and a number too big for size_t sets
  // `ec`.
  if (ec != std::errc() || end != value.data() + value.size() || number > most) {
    return platform::Fail(platform::Error(std::string(key) + ": want a whole number from 0 to " +
                                          std::to_string(most) + "; got \"" + std::string(value) +
                                          "\""));
  }
  return number;
}

platform::Error CheckAdminPasswordHash(std::string_view hash, std::string_view password) {
  // Returns before looking at the password, so ADMIN_PASSWORD without a hash passes.
  if (hash.empty()) return {};
  if (!password.empty()) {
    return platform::Error(
        "ADMIN_PASSWORD, ADMIN_PASSWORD_HASH: set only one of the two; with the hash set, "
        "ADMIN_PASSWORD must be empty");
  }
  if (auto parsed = platform::password::ParseArgon2id(hash); !parsed) {
    return platform::Error("ADMIN_PASSWORD_HASH: " + parsed.error().Text());
  }
  return {};
}

platform::Result<std::size_t> ParsePageSize(std::string_view value) {
  return ParseWholeNumber("PAGE_SIZE", value, kMaxPageSize);
}

platform::Result<std::size_t> ParseRelatedArticles(std::string_view value) {
  return ParseWholeNumber("RELATED_ARTICLES", value, kMaxRelatedArticles);
}

platform::Result<std::size_t> ParseCacheSyncMs(std::string_view value) {
  return ParseWholeNumber("CACHE_SYNC_MS", value, kMaxCacheSyncMs);
}

platform::Result<std::size_t> ParseStatementCache(std::string_view value) {
  return ParseWholeNumber("DB_STATEMENT_CACHE", value, kMaxStatementCache);
}

platform::Result<std::size_t> ParseIdleConnections(std::string_view value) {
  // Caught here because ParseWholeNumber() would read empty as 0.
  if (value.empty()) return kDefaultIdleConnections;
  return ParseWholeNumber("DB_IDLE_CONNECTIONS", value, kMaxIdleConnections);
}

}  // namespace blog::env
