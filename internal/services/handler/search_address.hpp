#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace blog::handler {

// What narrows or fixes a search besides its words: the tag its results must carry (address
// name; empty: any), and whether the query is searched exactly as typed.
struct SearchScope {
  std::string_view tag;
  bool asTyped = false;
};

// The address of a page of search results: "/search?q=..." with the query form-encoded, then
// "&tag=..." and "&typed=1" when the scope says so, and "&page=K" past the first page;
// "/search" for an empty query.
std::string SearchAddress(std::string_view query, std::int64_t page = 1, SearchScope scope = {});

}  // namespace blog::handler
