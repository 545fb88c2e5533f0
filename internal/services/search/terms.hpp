#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "internal/services/search/tokens.hpp"

namespace blog::search::terms {

// The terms of the index. Every word of an article (title, tags and text, in that order) is
// kept as its stem and, when it is a technical word, whole as well, with positions for
// phrases; the words of the title and of the tags are kept a second time under a prefix of
// their own, which the ranking weighs above the text.
inline constexpr std::string_view kStem = "Z";
inline constexpr std::string_view kCompound = "C";
inline constexpr std::string_view kTitle = "T";
inline constexpr std::string_view kTags = "K";
inline constexpr std::string_view kTagID = "G";  // filters only: the article carries the tag

// The value slot with the ids of the article's tags, comma-separated, that facets count.
inline constexpr unsigned kTagSlot = 0;
// The value slot with the publication time as stored ("YYYY-MM-DD HH:MM:SS"): equals in
// relevance come newest first.
inline constexpr unsigned kPublishedSlot = 1;

inline std::string Stem(std::string_view stem) { return std::string(kStem) + std::string(stem); }
inline std::string Compound(std::string_view c) { return std::string(kCompound) + std::string(c); }
inline std::string TagID(std::int64_t id) { return std::string(kTagID) + std::to_string(id); }

}  // namespace blog::search::terms
