/*
 * Turns what a reader typed into stems, and stems into full-text terms. ParseQuery limits the
 * characters first and the words second; the term builders and StemMatches share one prefix rule,
 * so highlighting agrees with the search.
 */
#include "internal/services/search/query.hpp"

#include <algorithm>

#include "internal/platform/text/utf8.hpp"
#include "internal/services/search/index_text.hpp"
#include "internal/services/search/stems.hpp"

namespace blog::search {

namespace {

constexpr std::size_t kMinPrefixLetters = 3;

bool MatchesByPrefix(std::string_view stem) {
  return platform::text::CountCharacters(stem) >= kMinPrefixLetters;
}

// The first `limit` characters of the text as valid UTF-8: each stray byte counts as one
// character and becomes the replacement mark.
std::string FirstCharacters(std::string_view raw, std::size_t limit, bool& cut) {
  std::string out;
  std::size_t count = 0;
  while (!raw.empty()) {
    // Tested only while input remains, so a text of exactly `limit` characters is not reported as
    // cut.
    if (count == limit) {
      cut = true;
      break;
    }
    const platform::text::CodePoint cp = platform::text::DecodeFirst(raw);
    if (cp.valid)
      out.append(raw.substr(0, cp.size));
    else
      out += "\xEF\xBF\xBD";
    raw.remove_prefix(cp.size);
    ++count;
  }
  return out;
}

// With "+" as `required`, the stems "go" and "stem" give "+zqgo +zqstem*"; no stems give an empty
// string.
std::string Terms(const std::vector<std::string>& stems, std::string_view required) {
  std::string out;
  for (const std::string& stem : stems) {
    if (!out.empty()) out += ' ';
    out += required;
    out += Token(stem);
    if (MatchesByPrefix(stem)) out += '*';
  }
  return out;
}

}  // namespace

Query ParseQuery(std::string_view raw) {
  Query q;
  q.text = FirstCharacters(raw, kMaxQueryCharacters, q.shortened);
  const auto words = StemWords(q.text);
  // Counts words before repeats are dropped, so eleven equal words set the flag though one stem
  // remains.
  if (words.size() > kMaxQueryWords) q.shortened = true;
  for (std::size_t i = 0; i < words.size() && i < kMaxQueryWords; ++i) {
    const std::string& stem = words[i].stem;
    if (std::ranges::find(q.stems, stem) == q.stems.end()) q.stems.push_back(stem);
  }
  return q;
}

std::string AllWordsTerms(const std::vector<std::string>& stems) { return Terms(stems, "+"); }

std::string AnyWordTerms(const std::vector<std::string>& stems) { return Terms(stems, ""); }

// The query stem "art" matches "artist", but "go" matches only "go".
bool StemMatches(std::string_view wordStem, std::string_view queryStem) {
  return MatchesByPrefix(queryStem) ? wordStem.starts_with(queryStem) : wordStem == queryStem;
}

}  // namespace blog::search
