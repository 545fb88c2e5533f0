#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "internal/platform/error/error.hpp"

namespace blog::env {

// The optional settings whose text is checked when the file has been read: each parser gives
// the value the service keeps, or an error that names the key.

// SITE_URL: empty, or "http://" or "https://", a host name, IPv4 address or bracketed IPv6
// address, and an optional port, with nothing after it but one optional "/". Gives the address
// without that "/"; any other text is an error naming the key.
platform::Result<std::string> ParseSiteURL(std::string_view value);

// PAGE_SIZE: empty or decimal digits, at most kMaxPageSize; empty reads as 0. Anything else
// (a sign, blanks, a fraction, a bigger number) is an error naming the key.
inline constexpr std::size_t kMaxPageSize = 1000;
platform::Result<std::size_t> ParsePageSize(std::string_view value);

// CACHE_SYNC_MS: as PAGE_SIZE, at most an hour; 0 (or empty) turns the poll off.
inline constexpr std::size_t kMaxCacheSyncMs = 3'600'000;
platform::Result<std::size_t> ParseCacheSyncMs(std::string_view value);

// DB_STATEMENT_CACHE: as PAGE_SIZE, at most the largest limit a server may set on prepared
// statements; 0 (or empty) keeps none.
inline constexpr std::size_t kMaxStatementCache = 1'048'576;
platform::Result<std::size_t> ParseStatementCache(std::string_view value);

// DB_IDLE_CONNECTIONS: as PAGE_SIZE, at most the largest connection limit a server may set;
// empty reads as kDefaultIdleConnections.
inline constexpr std::size_t kMaxIdleConnections = 100'000;
inline constexpr std::size_t kDefaultIdleConnections = 2;
platform::Result<std::size_t> ParseIdleConnections(std::string_view value);

// ADMIN_PASSWORD_HASH: empty, or an Argon2id hash in the PHC string form at sane costs, and
// then with ADMIN_PASSWORD empty. Anything else is an error naming the key (or both keys).
platform::Error CheckAdminPasswordHash(std::string_view hash, std::string_view password);
// ADMIN_ALLOW: empty, or comma-separated IPv4 and IPv6 addresses and CIDR ranges
// (platform::http::AddressList); an error naming the key otherwise.
platform::Error CheckAdminAllow(std::string_view value);

// SEARCH_INDEX_DIR: empty reads as kDefaultSearchIndexDir. The directory is made at start-up,
// and one that cannot be made stops the start with a line naming the key.
inline constexpr std::string_view kDefaultSearchIndexDir = "../../.local/search";
// RELATED_ARTICLES: as PAGE_SIZE, at most kMaxRelatedArticles; 0 (or empty) shows none.
inline constexpr std::size_t kMaxRelatedArticles = 20;
platform::Result<std::size_t> ParseRelatedArticles(std::string_view value);

// Empty or decimal digits up to `most`, empty reading as 0; an error naming `key` otherwise.
platform::Result<std::size_t> ParseWholeNumber(std::string_view key, std::string_view value,
                                               std::size_t most);

}  // namespace blog::env
