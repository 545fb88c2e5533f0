#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "internal/interfaces/cache.hpp"

// The key of every page and shared part in the cache, and which of them a change reaches. A
// new kind of page adds its key here, and says whether a tag that no active article is linked
// to can show on it.
namespace blog::cache::keys {

// The main page: page 1 keeps the key of the whole list.
std::string MainPage(std::size_t page);
std::string Article(std::string_view slug);
// A tag's page: page 1 keeps the key of the whole list.
std::string TagPage(std::string_view slug, std::size_t page);
std::string Feed();
std::string TagFeed(std::string_view slug);
std::string Sitemap();
std::string Series(std::string_view slug);
std::string SeriesFeed(std::string_view slug);
// A part that many pages share (no page key begins as a part key does).
std::string SharedPart(std::string_view name);

// Whether a change of that reach can show on what is stored under `key`.
bool Reaches(Reach reach, std::string_view key);

}  // namespace blog::cache::keys
