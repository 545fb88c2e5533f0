#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace blog::handler {

// The address of a page of search results: "/search?q=..." with the query form-encoded, and
// "&page=K" past the first page; "/search" for an empty query.
std::string SearchAddress(std::string_view query, std::int64_t page = 1);

}  // namespace blog::handler
